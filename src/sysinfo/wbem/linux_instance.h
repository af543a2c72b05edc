#pragma once

// One WMI instance as the Linux backend builds it from the machine: typed
// properties, so that Get reports strings as strings and everything else as
// a non-string value, as WMI's VARIANTs do, while a WHERE condition can still
// compare booleans and numbers.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sysinfo/wbem/wbem.h"

namespace pelora::sysinfo::wbem::linux_backend {

struct PropertyValue {
    enum class Kind { String, Boolean, Uint32, Unavailable };
    Kind kind = Kind::Unavailable;
    std::u16string text;               // String
    std::uint32_t number = 0;          // Uint32; Boolean as 0/1
    HRESULT failure = kWbemENotFound;  // Unavailable: what Get returns
    std::int32_t cimType = kCimString;

    static PropertyValue string(std::u16string s, std::int32_t cimType = kCimString) {
        PropertyValue v;
        v.kind = Kind::String;
        v.text = std::move(s);
        v.cimType = cimType;
        return v;
    }
    static PropertyValue boolean(bool b) {
        PropertyValue v;
        v.kind = Kind::Boolean;
        v.number = b ? 1 : 0;
        v.cimType = kCimBoolean;
        return v;
    }
    static PropertyValue uint32(std::uint32_t n) {
        PropertyValue v;
        v.kind = Kind::Uint32;
        v.number = n;
        v.cimType = kCimUint32;
        return v;
    }
    // A value the machine does not give this user: Get fails with `hr`.
    static PropertyValue unavailable(HRESULT hr, std::int32_t cimType = kCimString) {
        PropertyValue v;
        v.failure = hr;
        v.cimType = cimType;
        return v;
    }
    // The text a WQL literal is compared with (case is ignored by the caller).
    std::u16string conditionText() const;
};

struct Instance {
    std::vector<std::pair<std::u16string, PropertyValue>> properties;

    Instance& add(std::u16string name, PropertyValue value) {
        properties.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    // Property names compare without regard to case, as in WMI.
    const PropertyValue* find(std::u16string_view name) const;
};

}  // namespace pelora::sysinfo::wbem::linux_backend
