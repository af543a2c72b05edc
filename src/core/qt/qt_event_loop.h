#pragma once

#include <QObject>

#include <unordered_map>

#include "core/event_loop.h"

class QTimer;

namespace pelora::core {

// core::EventLoop over the Qt event loop of the thread that creates it, so that
// Qt-free code (futures, channels, provider disposal) runs on the UI thread.
class QtEventLoop final : public EventLoop {
public:
    QtEventLoop();
    ~QtEventLoop() override;
    QtEventLoop(const QtEventLoop&) = delete;
    QtEventLoop& operator=(const QtEventLoop&) = delete;

    void post(Task task) override;
    TimerId startTimer(std::chrono::milliseconds delay, Task task) override;
    void cancelTimer(TimerId id) override;

private:
    // Posted tasks and timers belong to this object: they run in its thread and
    // are dropped with it.
    QObject _context;
    std::unordered_map<TimerId, QTimer*> _timers;
    TimerId _nextTimerId = 1;
};

}  // namespace pelora::core
