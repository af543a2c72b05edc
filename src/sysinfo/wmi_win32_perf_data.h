#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sysinfo/perf_rows.h"

namespace pelora::sysinfo {

// One performance sample. Counters are unsigned 32-bit readings held as
// integers; field i comes from monitor row i.
struct WmiWin32PerfData {
    std::int64_t memoryAvailableMBytes = 0;
    std::int64_t logicalDiskTotalPercentFreeSpace = 0;
    std::int64_t logicalDiskTotalFreeMegabytes = 0;
    std::int64_t processorPercentProcessorTime = 0;
    std::int64_t processorPercentIdleTime = 0;
    // One pair per processor instance, "_Total" included, in enumeration order.
    NamedCounters processorPercentIdleTimeList;

    // The fields that copyWith replaces; those left empty keep their value.
    struct Changes {
        std::optional<std::int64_t> memoryAvailableMBytes = std::nullopt;
        std::optional<std::int64_t> logicalDiskTotalPercentFreeSpace = std::nullopt;
        std::optional<std::int64_t> logicalDiskTotalFreeMegabytes = std::nullopt;
        std::optional<std::int64_t> processorPercentProcessorTime = std::nullopt;
        std::optional<std::int64_t> processorPercentIdleTime = std::nullopt;
        std::optional<NamedCounters> processorPercentIdleTimeList = std::nullopt;
    };
    WmiWin32PerfData copyWith(Changes changes) const;

    // For logs: "WmiWin32PerfData{memoryAvailableMBytes: …, …, processorPercentIdleTime: …}"
    // (the list is left out).
    std::string toString() const;

    bool operator==(const WmiWin32PerfData&) const = default;
};

}  // namespace pelora::sysinfo
