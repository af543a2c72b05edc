/*
 * Builds altered copies of a performance sample and writes the sample as a log line. copyWith
 * starts from a full copy and overwrites only the fields whose optional in Changes holds a value,
 * so unset fields keep this sample's readings. toString writes the five scalar counters in
 * declaration order.
 */
#include "sysinfo/wmi_win32_perf_data.h"

#include <utility>

namespace pelora::sysinfo {

WmiWin32PerfData WmiWin32PerfData::copyWith(Changes changes) const {
    WmiWin32PerfData copy = *this;
    // An optional that holds 0 still counts as set and replaces the field; only an empty optional
    // leaves the field alone.
    if (changes.memoryAvailableMBytes) copy.memoryAvailableMBytes = *changes.memoryAvailableMBytes;
    if (changes.logicalDiskTotalPercentFreeSpace)
        copy.logicalDiskTotalPercentFreeSpace = *changes.logicalDiskTotalPercentFreeSpace;
    if (changes.logicalDiskTotalFreeMegabytes)
        copy.logicalDiskTotalFreeMegabytes = *changes.logicalDiskTotalFreeMegabytes;
    if (changes.processorPercentProcessorTime)
        copy.processorPercentProcessorTime = *changes.processorPercentProcessorTime;
    if (changes.processorPercentIdleTime) copy.processorPercentIdleTime = *changes.processorPercentIdleTime;
    // Changes arrives by value, so moving the list out empties only this function's own copy and
    // never the caller's.
    if (changes.processorPercentIdleTimeList)
        copy.processorPercentIdleTimeList = std::move(*changes.processorPercentIdleTimeList);
    return copy;
}

std::string WmiWin32PerfData::toString() const {
    return "WmiWin32PerfData{memoryAvailableMBytes: " + std::to_string(memoryAvailableMBytes) +
           ", logicalDiskTotalPercentFreeSpace: " + std::to_string(logicalDiskTotalPercentFreeSpace) +
           ", logicalDiskTotalFreeMegabytes: " + std::to_string(logicalDiskTotalFreeMegabytes) +
           ", processorPercentProcessorTime: " + std::to_string(processorPercentProcessorTime) +
           ", processorPercentIdleTime: " + std::to_string(processorPercentIdleTime) + "}";
}

}  // namespace pelora::sysinfo
