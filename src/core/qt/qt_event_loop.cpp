#include "core/qt/qt_event_loop.h"

#include <QMetaObject>
#include <QTimer>

namespace pelora::core {

QtEventLoop::QtEventLoop() = default;

QtEventLoop::~QtEventLoop() = default;  // _context deletes the timers it parents

void QtEventLoop::post(Task task) {
    QMetaObject::invokeMethod(&_context, std::move(task), Qt::QueuedConnection);
}

EventLoop::TimerId QtEventLoop::startTimer(std::chrono::milliseconds delay, Task task) {
    const TimerId id = _nextTimerId++;
    auto* timer = new QTimer(&_context);
    timer->setSingleShot(true);
    // The loop's timers drive sampling periods and short settle delays; coarse
    // timers would let them drift by up to 5 %.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, &_context, [this, id, timer, task = std::move(task)] {
        _timers.erase(id);
        timer->deleteLater();
        task();
    });
    _timers.emplace(id, timer);
    timer->start(delay.count() < 0 ? std::chrono::milliseconds(0) : delay);
    return id;
}

void QtEventLoop::cancelTimer(TimerId id) {
    auto it = _timers.find(id);
    if (it == _timers.end()) return;
    it->second->stop();
    it->second->deleteLater();
    _timers.erase(it);
}

}  // namespace pelora::core
