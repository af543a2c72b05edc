/*
 * Implements an event loop whose task queue and timer maps share one mutex, so other threads may
 * post tasks and start timers while one thread runs the loop. Timers are kept twice: _timers keyed
 * by (due, id) keeps them in firing order, and _timerDue keyed by id lets cancelTimer() find the
 * ordered entry, so both maps must always change together. Tasks and timer callbacks run after the
 * lock is released, so they can post or start timers without deadlocking. run() and runUntil()
 * sleep on _wake, while advance() moves virtual time.
 */
#include "core/run_loop.h"

namespace pelora::core {

RunLoop::RunLoop(Clock clock) : _clock(clock), _start(std::chrono::steady_clock::now()) {}

std::chrono::milliseconds RunLoop::now() const {
    if (_clock == Clock::Virtual) {
        std::lock_guard lock(_mutex);
        return _virtualNow;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 _start);
}

void RunLoop::post(Task task) {
    {
        std::lock_guard lock(_mutex);
        _tasks.push_back(std::move(task));
    }
    _wake.notify_one();
}

EventLoop::TimerId RunLoop::startTimer(std::chrono::milliseconds delay, Task task) {
    // Negative delays count as zero; due is measured from the loop's start, e.g. now() 1200 and
    // delay 300 give due 1500.
    const TimePoint due = now() + (delay.count() < 0 ? std::chrono::milliseconds(0) : delay);
    std::lock_guard lock(_mutex);
    const TimerId id = _nextTimerId++;
    _timers.emplace(std::make_pair(due, id), std::move(task));
    _timerDue.emplace(id, due);
    _wake.notify_one();
    return id;
}

void RunLoop::cancelTimer(TimerId id) {
    std::lock_guard lock(_mutex);
    auto it = _timerDue.find(id);
    if (it == _timerDue.end()) return;
    _timers.erase(std::make_pair(it->second, id));
    _timerDue.erase(it);
}

bool RunLoop::runOneReady() {
    Task task;
    {
        std::lock_guard lock(_mutex);
        if (_tasks.empty()) return false;
        task = std::move(_tasks.front());
        _tasks.pop_front();
    }
    task();
    return true;
}

bool RunLoop::fireOneTimerDueAt(TimePoint at) {
    Task task;
    {
        std::lock_guard lock(_mutex);
        // Only the first entry needs checking: the map is ordered by due time, so if it is not
        // due, no later entry is.
        if (_timers.empty() || _timers.begin()->first.first > at) return false;
        auto it = _timers.begin();
        task = std::move(it->second);
        _timerDue.erase(it->first.second);
        _timers.erase(it);
    }
    task();
    return true;
}

void RunLoop::drain() {
    while (runOneReady()) {
    }
}

void RunLoop::advance(std::chrono::milliseconds by) {
    TimePoint target;
    {
        std::lock_guard lock(_mutex);
        target = _virtualNow + by;
    }
    // Ready tasks run first. Then each timer due by target fires in order, with _virtualNow raised
    // to its due time so that now() inside it shows that time. Timers started by those callbacks
    // also fire if they fall within target. E.g. advance(100) from 0 with a timer at 40 runs it
    // while now() is 40, then ends at 100.
    drain();
    for (;;) {
        TimePoint nextDue;
        {
            std::lock_guard lock(_mutex);
            if (_timers.empty() || _timers.begin()->first.first > target) break;
            nextDue = _timers.begin()->first.first;
            if (nextDue > _virtualNow) _virtualNow = nextDue;
        }
        fireOneTimerDueAt(nextDue);
        drain();
    }
    std::lock_guard lock(_mutex);
    // Time ends exactly at target even when the last timer fired earlier.
    _virtualNow = target;
}

void RunLoop::quit() {
    {
        std::lock_guard lock(_mutex);
        _quit = true;
    }
    _wake.notify_all();
}

void RunLoop::run() {
    runUntil([this] {
        std::lock_guard lock(_mutex);
        return _quit;
    }, std::chrono::milliseconds::max());
}

bool RunLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    // max() means no deadline; adding it to now() would overflow.
    const auto deadline = timeout == std::chrono::milliseconds::max()
                              ? std::chrono::steady_clock::time_point::max()
                              : std::chrono::steady_clock::now() + timeout;
    for (;;) {
        drain();
        if (done()) return true;
        if (_clock == Clock::Virtual) {
            // Virtual time only moves through advance(); wait for posts from workers.
            std::unique_lock lock(_mutex);
            if (!_tasks.empty()) continue;
            if (_wake.wait_until(lock, deadline) == std::cv_status::timeout && _tasks.empty())
                return done();
            continue;
        }
        // Real clock: fire at most one due timer per pass, then drain again and recheck done
        // before waiting.
        if (fireOneTimerDueAt(now())) continue;
        std::unique_lock lock(_mutex);
        if (!_tasks.empty() || _quit) continue;
        auto wakeAt = deadline;
        if (!_timers.empty()) {
            // Due times are offsets from _start, so adding _start turns them into a steady_clock
            // point to wait for.
            auto due = _start + _timers.begin()->first.first;
            if (due < wakeAt) wakeAt = due;
        }
        _wake.wait_until(lock, wakeAt);
        // An early wake or a new task simply loops. Only once the deadline has passed does it
        // drain one last time and return done().
        if (std::chrono::steady_clock::now() >= deadline) {
            lock.unlock();
            drain();
            return done();
        }
    }
}

}  // namespace pelora::core
