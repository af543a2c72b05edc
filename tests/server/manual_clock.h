#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "clock.h"

namespace pelora::account_service::testing {

// A clock that only moves when told to; safe to advance while server threads read it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t startMs) : _now(startMs) {}
    std::int64_t nowMs() const override { return _now.load(); }
    void advance(std::chrono::milliseconds by) { _now += by.count(); }

private:
    std::atomic<std::int64_t> _now;
};

}  // namespace pelora::account_service::testing
