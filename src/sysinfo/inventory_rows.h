#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "sysinfo/wmi_object_property.h"

namespace pelora::sysinfo {

// An inventory row reads text from each instance and reduces to text.
using WmiInventoryProperty = WmiObjectProperty<std::string, std::string>;
using WmiInventoryResult = std::unordered_map<WmiInventoryProperty, std::string>;

namespace reducers {
// Sum of the values as signed 64-bit decimal integers (a value that does not
// parse counts as 0); "" when no instance came back.
extern const WmiInventoryProperty::Group sumOrEmpty;
// The same sum; "0" when no instance came back.
extern const WmiInventoryProperty::Group sumOrZero;
// The first instance's value; "" when none came back.
extern const WmiInventoryProperty::Group first;
// The first value that contains "Bluetooth" (case-sensitive); "" otherwise.
extern const WmiInventoryProperty::Group bluetoothPick;
}  // namespace reducers

// The thirteen inventory rows, in the order of the record's fields.
const std::vector<WmiInventoryProperty>& wmiObjectProperties();

}  // namespace pelora::sysinfo
