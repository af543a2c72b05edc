#include "rate_limiter.h"

namespace pelora::account_service {

RateLimiter::RateLimiter(const Clock& clock, int limitPerWindow, std::int64_t windowMs)
    : _clock(clock), _limit(limitPerWindow), _windowMs(windowMs > 0 ? windowMs : 1) {}

bool RateLimiter::tryAcquire(const std::string& key) {
    const auto now = _clock.nowMs();
    std::lock_guard lock(_mutex);
    dropStaleWindows(now);
    auto& window = _windows[key];
    if (now - window.startMs >= _windowMs) window = Window{now, 0};
    if (window.count >= _limit) return false;
    ++window.count;
    return true;
}

void RateLimiter::dropStaleWindows(std::int64_t nowMs) {
    // Keys are client addresses and e-mail addresses chosen by callers, so
    // finished windows are swept regularly to keep the table from growing.
    if (nowMs - _lastSweepMs < _windowMs) return;
    _lastSweepMs = nowMs;
    std::erase_if(_windows,
                  [&](const auto& entry) { return nowMs - entry.second.startMs >= _windowMs; });
}

}  // namespace pelora::account_service
