#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include "core/event_loop.h"

namespace pelora::core {

// An event loop of standard C++ for programs without Qt and for tests.
//
// With the real clock, run() waits for posted tasks and timers until quit().
// With a virtual clock (tests), time stands still until advance() moves it, so
// timer-driven algorithms are tested without sleeping.
class RunLoop final : public EventLoop {
public:
    enum class Clock { Real, Virtual };

    explicit RunLoop(Clock clock = Clock::Real);

    void post(Task task) override;
    TimerId startTimer(std::chrono::milliseconds delay, Task task) override;
    void cancelTimer(TimerId id) override;

    // Runs until quit() (real clock).
    void run();
    // Runs until `done` returns true or `timeout` of real time passes; returns `done()`.
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(30));
    void quit();

    // Runs every task that is ready now, including tasks they post; no time passes.
    void drain();
    // Virtual clock: moves time forward by `by`, firing due timers in order and
    // draining posted tasks after each one.
    void advance(std::chrono::milliseconds by);
    // Milliseconds since the loop was created (virtual or real).
    std::chrono::milliseconds now() const;

private:
    using TimePoint = std::chrono::milliseconds;
    bool runOneReady();
    bool fireOneTimerDueAt(TimePoint now);

    Clock _clock;
    std::chrono::steady_clock::time_point _start;
    TimePoint _virtualNow{0};
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Task> _tasks;
    // Ordered by due time, then by creation so equal times fire in start order.
    std::map<std::pair<TimePoint, TimerId>, Task> _timers;
    std::map<TimerId, TimePoint> _timerDue;
    TimerId _nextTimerId = 1;
    bool _quit = false;
};

}  // namespace pelora::core
