#pragma once

#include <string>
#include <string_view>

#include "sysinfo/wmi_win32_perf_data.h"
#include "sysinfo/wmi_win32_properties.h"

namespace pelora::sysinfo::cli {

// A JSON string literal, quotes included. The text is UTF-8 and stays so;
// quotes, backslashes and control characters are escaped.
std::string jsonString(std::string_view text);

// The inventory as one JSON object keyed by the record's field names.
std::string inventoryJson(const WmiWin32Properties& record);
// The inventory as "name  value" lines, names padded to one column; the
// memory and disk totals also in short form ("17179869184 (16GB)").
std::string inventoryText(const WmiWin32Properties& record);

// One sample as one line of JSON, keyed by the record's field names; the
// per-processor list as [{"name": …, "value": …}, …].
std::string sampleJson(const WmiWin32PerfData& sample);
// One sample as aligned "name  value" lines, the list as "name=value" pairs.
std::string sampleText(const WmiWin32PerfData& sample);

}  // namespace pelora::sysinfo::cli
