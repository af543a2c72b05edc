/*
 * Renders property values as the text WQL conditions compare, and looks properties up by name
 * without regard to case.
 */
#include "sysinfo/wbem/linux_instance.h"

#include "sysinfo/wbem/wql.h"

namespace pelora::sysinfo::wbem::linux_backend {

std::u16string PropertyValue::conditionText() const {
    switch (kind) {
        case Kind::String:
            return text;
        case Kind::Boolean:
            // Booleans are held as 0 or 1 in `number`.
            return number ? u"TRUE" : u"FALSE";
        case Kind::Uint32: {
            // to_string yields ASCII digits only, so widening each char gives valid UTF-16.
            const std::string digits = std::to_string(number);
            return std::u16string(digits.begin(), digits.end());
        }
        case Kind::Unavailable:
            // Unavailable values compare as an empty string.
            break;
    }
    return {};
}

const PropertyValue* Instance::find(std::u16string_view name) const {
    for (const auto& [n, v] : properties) {
        // The scan is linear, and with duplicate names the first added wins.
        if (equalsIgnoringCase(n, name)) return &v;
    }
    return nullptr;
}

}  // namespace pelora::sysinfo::wbem::linux_backend
