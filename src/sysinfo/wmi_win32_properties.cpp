/*
 * Fills the inventory record from a query result and prints it, both by walking the same fields
 * table. Each entry pairs a printed name with a pointer to member. fromResult takes field i from
 * row i of wmiObjectProperties(), so the table order must follow that row order.
 */
#include "sysinfo/wmi_win32_properties.h"

namespace pelora::sysinfo {

using P = WmiWin32Properties;

// Both loops use all 13 entries, so wmiObjectProperties() needs at least 13 rows for rows[i] to
// stay in range.
const std::array<P::Field, 13> P::fields{{
    {"biosSerialNumber", &P::biosSerialNumber},
    {"computerSystemManufacturer", &P::computerSystemManufacturer},
    {"computerSystemModel", &P::computerSystemModel},
    {"computerSystemProductUUID", &P::computerSystemProductUUID},
    {"operatingSystemCaption", &P::operatingSystemCaption},
    {"operatingSystemBuildNumber", &P::operatingSystemBuildNumber},
    {"operatingSystemVersion", &P::operatingSystemVersion},
    {"videoControllerName", &P::videoControllerName},
    {"processorName", &P::processorName},
    {"physicalMemoryCapacity", &P::physicalMemoryCapacity},
    {"networkAdapterName", &P::networkAdapterName},
    {"bluetoothAdapterName", &P::bluetoothAdapterName},
    {"logicDiskTotalSize", &P::logicDiskTotalSize},
}};

WmiWin32Properties WmiWin32Properties::fromResult(const WmiInventoryResult& result) {
    const auto& rows = wmiObjectProperties();
    WmiWin32Properties record;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        auto it = result.find(rows[i]);
        // A row absent from result leaves that field as the default "", so a partial result still
        // yields a full record.
        if (it != result.end()) record.*fields[i].second = it->second;
    }
    return record;
}

std::string WmiWin32Properties::toString() const {
    std::string text = "WmiWin32Properties{";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) text += ", ";
        text += fields[i].first;
        text += ": ";
        // An empty field prints nothing after its colon, as in "bluetoothAdapterName: ".
        text += this->*fields[i].second;
    }
    return text + "}";
}

}  // namespace pelora::sysinfo
