/*
 * Defines the six performance-monitor rows and their one reducer. PATH rows name a single instance
 * by object path, such as the "_Total" processor, while ENUM rows name a class whose instances are
 * read at every sample. The last row also reads the Name key, so its reducer receives (name,
 * counter) pairs.
 */
#include "sysinfo/perf_rows.h"

namespace pelora::sysinfo {

namespace {

// Widens each unsigned 32-bit counter to int64, so no value changes sign or is cut.
NamedCounters reduceToNamedCounters(const std::vector<WmiPerfObjectProperty::Pair>& pairs) {
    NamedCounters counters;
    counters.reserve(pairs.size());
    for (const auto& [name, value] : pairs) counters.emplace_back(name, value);
    return counters;
}

}  // namespace

std::string toString(WmiPerfRefreshType type) {
    // Any value other than ENUM prints as PATH.
    return type == WmiPerfRefreshType::ENUM ? "WmiPerfRefreshType.ENUM" : "WmiPerfRefreshType.PATH";
}

std::string WmiPerfObjectProperty::toString() const {
    // A row without a key property prints "null". There is no space after "keyProperty:".
    return "WmiPerfObjectProperty{refreshType: " + sysinfo::toString(refreshType) +
           ", keyProperty:" + keyProperty.value_or("null") +
           "} extended:" + WmiObjectProperty::toString();
}

namespace reducers {
const WmiPerfObjectProperty::Group toNamedCounters{"toNamedCounters", &reduceToNamedCounters};
}  // namespace reducers

const std::vector<WmiPerfObjectProperty>& wmiPerfObjectProperties() {
    using enum WmiPerfRefreshType;
    static const std::vector<WmiPerfObjectProperty> rows{
        {"Win32_PerfFormattedData_PerfOS_Memory", "AvailableMBytes", ENUM},
        {R"(Win32_PerfFormattedData_PerfDisk_LogicalDisk.Name="_Total")", "PercentFreeSpace", PATH},
        {R"(Win32_PerfFormattedData_PerfDisk_LogicalDisk.Name="_Total")", "FreeMegabytes", PATH},
        {R"(Win32_PerfFormattedData_PerfOS_Processor.Name="_Total")", "PercentProcessorTime", PATH},
        {R"(Win32_PerfFormattedData_PerfOS_Processor.Name="_Total")", "PercentIdleTime", PATH},
        {"Win32_PerfFormattedData_PerfOS_Processor", "PercentIdleTime", ENUM, "Name",
         &reducers::toNamedCounters},
    };
    return rows;
}

}  // namespace pelora::sysinfo
