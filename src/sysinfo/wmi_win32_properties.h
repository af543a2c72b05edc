#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "sysinfo/inventory_rows.h"

namespace pelora::sysinfo {

// The hardware inventory: thirteen texts about the PC, "" where nothing was
// found. Field i comes from inventory row i.
struct WmiWin32Properties {
    std::string biosSerialNumber;
    std::string computerSystemManufacturer;
    std::string computerSystemModel;
    std::string computerSystemProductUUID;
    std::string operatingSystemCaption;
    std::string operatingSystemBuildNumber;
    std::string operatingSystemVersion;
    std::string videoControllerName;
    std::string processorName;
    std::string physicalMemoryCapacity;
    std::string networkAdapterName;
    std::string bluetoothAdapterName;
    std::string logicDiskTotalSize;

    // The fields with their names, in row order (for the text form and for
    // programs that print the record).
    using Field = std::pair<std::string_view, std::string WmiWin32Properties::*>;
    static const std::array<Field, 13> fields;

    // Field i takes the result of row i of wmiObjectProperties(), "" without one.
    static WmiWin32Properties fromResult(const WmiInventoryResult& result);

    // For logs: "WmiWin32Properties{biosSerialNumber: …, computerSystemManufacturer: …, …}".
    std::string toString() const;

    bool operator==(const WmiWin32Properties&) const = default;
};

}  // namespace pelora::sysinfo
