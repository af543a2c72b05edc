/*
 * Keeps the process-wide main loop pointer; setMainLoop() must run before mainLoop(), which
 * asserts this in debug builds.
 */
#include "core/event_loop.h"

#include <cassert>

namespace pelora::core {

namespace {
EventLoop* g_mainLoop = nullptr;
}

EventLoop& mainLoop() {
    assert(g_mainLoop && "setMainLoop() must run before the main loop is used");
    return *g_mainLoop;
}

void setMainLoop(EventLoop* loop) { g_mainLoop = loop; }

}  // namespace pelora::core
