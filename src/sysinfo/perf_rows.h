#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sysinfo/wmi_object_property.h"

namespace pelora::sysinfo {

// (instance name, counter) pairs in enumeration order, such as one idle
// percentage per processor plus "_Total".
using NamedCounters = std::vector<std::pair<std::string, std::int64_t>>;

// How a monitor row is added to the refresher.
enum class WmiPerfRefreshType {
    ENUM,  // `clazz` is a class name; all instances are enumerated at every sample
    PATH,  // `clazz` is the object path of one instance
};

// "WmiPerfRefreshType.ENUM" / "WmiPerfRefreshType.PATH".
std::string toString(WmiPerfRefreshType type);

// A monitor row: reads unsigned 32-bit counters; a row with a key property
// yields named counters through its reducer. Equality and hash are those of
// the base row and ignore the two added fields.
class WmiPerfObjectProperty : public WmiObjectProperty<std::uint32_t, NamedCounters> {
public:
    WmiPerfObjectProperty(std::string clazz, std::string property, WmiPerfRefreshType refreshType,
                          std::optional<std::string> keyProperty = std::nullopt,
                          const Group* group = nullptr)
        : WmiObjectProperty(std::move(clazz), std::move(property), std::nullopt, group),
          refreshType(refreshType),
          keyProperty(std::move(keyProperty)) {}

    WmiPerfRefreshType refreshType;
    std::optional<std::string> keyProperty;

    // "WmiPerfObjectProperty{refreshType: …, keyProperty:…} extended:" + base text.
    std::string toString() const override;
};

namespace reducers {
// The (name, value) pairs as (name, integer) pairs, same order.
extern const WmiPerfObjectProperty::Group toNamedCounters;
}  // namespace reducers

// The six monitor rows, in the order of the sample's fields.
const std::vector<WmiPerfObjectProperty>& wmiPerfObjectProperties();

}  // namespace pelora::sysinfo
