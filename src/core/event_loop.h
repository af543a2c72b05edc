#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace pelora::core {

// The application's logic runs on one thread's event loop. Code that waits or
// hands results back from a worker does it through this interface, so that it
// runs the same under Qt (the app), a plain run loop (command-line tools, the
// Windows build) and a virtual clock (tests).
class EventLoop {
public:
    using Task = std::function<void()>;
    using TimerId = std::uint64_t;

    virtual ~EventLoop() = default;

    // Runs `task` on the loop's thread after the current step. Safe to call from any thread.
    virtual void post(Task task) = 0;
    // Runs `task` once on the loop's thread after `delay`. Loop thread only.
    virtual TimerId startTimer(std::chrono::milliseconds delay, Task task) = 0;
    // Cancels a timer that has not fired yet; unknown ids are ignored. Loop thread only.
    virtual void cancelTimer(TimerId id) = 0;
};

// The loop of the thread that runs the application logic. Set once at start-up
// (or by a test) before anything posts to it.
EventLoop& mainLoop();
void setMainLoop(EventLoop* loop);

}  // namespace pelora::core
