#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "clock.h"

namespace pelora::account_service {

// Counts requests per key in fixed windows. A key over its limit is refused
// until its window ends. Thread-safe.
class RateLimiter {
public:
    RateLimiter(const Clock& clock, int limitPerWindow, std::int64_t windowMs);

    // Counts one request for the key; false when the key has used up its window.
    bool tryAcquire(const std::string& key);

private:
    struct Window {
        std::int64_t startMs = 0;
        int count = 0;
    };
    void dropStaleWindows(std::int64_t nowMs);

    const Clock& _clock;
    const int _limit;
    const std::int64_t _windowMs;
    std::mutex _mutex;
    std::unordered_map<std::string, Window> _windows;
    std::int64_t _lastSweepMs = 0;
};

}  // namespace pelora::account_service
