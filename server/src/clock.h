#pragma once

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

}  // namespace pelora::account_service
