#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace pelora::account_service {

// Milliseconds since 1970-01-01 UTC. Token expiry and rate-limit windows read
// time through this interface so that tests can move time forward by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t nowMs() const = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t nowMs() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
};

// A clock that only moves when told to; safe to advance while server threads read it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t startMs) : _now(startMs) {}
    std::int64_t nowMs() const override { return _now.load(); }
    void advance(std::chrono::milliseconds by) { _now += by.count(); }

private:
    std::atomic<std::int64_t> _now;
};

}  // namespace pelora::account_service
