/*
 * Defines the inventory's WMI rows and the reducers that turn several instances' text values into
 * one text. Each row names a class, a property, an optional WQL condition and an optional reducer.
 * Reducers parse or pick among the collected values. The row list is built once and shared by
 * reference.
 */
#include "sysinfo/inventory_rows.h"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace pelora::sysinfo {

namespace {

using Pairs = std::vector<WmiInventoryProperty::Pair>;

// A signed 64-bit decimal integer with white space around it; anything else,
// including a value out of range, is 0.
std::int64_t parseInteger(std::string_view text) {
    // Trims the six ASCII white-space characters; empty or all-space text gives 0.
    constexpr std::string_view kSpace = " \t\n\v\f\r";
    const auto begin = text.find_first_not_of(kSpace);
    if (begin == std::string_view::npos) return 0;
    // find_last_not_of cannot return npos here, since a non-space character was found above.
    text = text.substr(begin, text.find_last_not_of(kSpace) - begin + 1);
    // from_chars rejects a leading '+', so one is dropped first. "+-5" keeps its plus and fails to
    // 0 rather than being read as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

std::string reduceSum(const Pairs& pairs) {
    // Wraps around like a 64-bit integer instead of overflowing.
    std::uint64_t total = 0;
    // Adds in unsigned arithmetic, where wraparound is defined, then converts back. For example,
    // "8589934592" and "8589934592" sum to "17179869184".
    for (const auto& [key, value] : pairs) total += static_cast<std::uint64_t>(parseInteger(value));
    return std::to_string(static_cast<std::int64_t>(total));
}

std::string reduceSumOrEmpty(const Pairs& pairs) { return pairs.empty() ? std::string() : reduceSum(pairs); }
// With no instances reduceSum's loop adds nothing and gives "0", unlike sumOrEmpty.
std::string reduceSumOrZero(const Pairs& pairs) { return reduceSum(pairs); }

std::string reduceFirst(const Pairs& pairs) { return pairs.empty() ? std::string() : pairs.front().second; }

std::string reduceBluetoothPick(const Pairs& pairs) {
    for (const auto& [key, value] : pairs)
        if (value.find("Bluetooth") != std::string::npos) return value;
    return {};
}

}  // namespace

namespace reducers {
const WmiInventoryProperty::Group sumOrEmpty{"sumOrEmpty", &reduceSumOrEmpty};
const WmiInventoryProperty::Group sumOrZero{"sumOrZero", &reduceSumOrZero};
const WmiInventoryProperty::Group first{"first", &reduceFirst};
const WmiInventoryProperty::Group bluetoothPick{"bluetoothPick", &reduceBluetoothPick};
}  // namespace reducers

const std::vector<WmiInventoryProperty>& wmiObjectProperties() {
    // The two Win32_NetworkAdapter Name rows differ in condition and reducer. One takes the first
    // enabled physical adapter; the other takes the first physical adapter whose name mentions
    // Bluetooth.
    static const std::vector<WmiInventoryProperty> rows{
        {"Win32_Bios", "SerialNumber"},
        {"Win32_ComputerSystem", "Manufacturer"},
        {"Win32_ComputerSystem", "Model"},
        {"Win32_ComputerSystemProduct", "UUID"},
        {"Win32_OperatingSystem", "Caption"},
        {"Win32_OperatingSystem", "BuildNumber"},
        {"Win32_OperatingSystem", "Version"},
        {"Win32_VideoController", "Name"},
        {"Win32_Processor", "Name"},
        {"Win32_PhysicalMemory", "Capacity", std::nullopt, &reducers::sumOrEmpty},
        {"Win32_NetworkAdapter", "Name", "PhysicalAdapter=true AND NetEnabled=true", &reducers::first},
        {"Win32_NetworkAdapter", "Name", "PhysicalAdapter=true", &reducers::bluetoothPick},
        {"Win32_LogicalDisk", "Size", "DriveType=3", &reducers::sumOrZero},
    };
    return rows;
}

}  // namespace pelora::sysinfo
