#pragma once

// Owners for what real COM hands out: interface pointers, BSTRs and
// VARIANTs are released, freed or cleared when their owner goes away, on
// every path. Windows only.

#include <wbemidl.h>
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sysinfo/wbem/wbem.h"

namespace pelora::sysinfo::wbem::windows_backend {

// One reference to a real COM interface.
template <typename I>
class ComRef {
public:
    ComRef() = default;
    ComRef(ComRef&& other) noexcept : _p(std::exchange(other._p, nullptr)) {}
    ComRef& operator=(ComRef&& other) noexcept {
        if (this != &other) reset(std::exchange(other._p, nullptr));
        return *this;
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() { reset(); }

    static ComRef adopt(I* p) {
        ComRef r;
        r._p = p;
        return r;
    }
    I* get() const { return _p; }
    I* operator->() const { return _p; }
    explicit operator bool() const { return _p != nullptr; }
    I** put() {
        reset();
        return &_p;
    }
    void reset(I* p = nullptr) {
        if (_p) _p->Release();
        _p = p;
    }

private:
    I* _p = nullptr;
};

// A BSTR allocated from UTF-16 text (null for an absent text).
class Bstr {
public:
    explicit Bstr(std::optional<std::u16string_view> text)
        : _wanted(text.has_value()),
          _s(text ? ::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text->data()),
                                        UINT(text->size()))
                  : nullptr) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { ::SysFreeString(_s); }

    BSTR get() const { return _s; }
    // A text was given but could not be allocated.
    bool allocationFailed() const { return _wanted && !_s; }

private:
    bool _wanted;
    BSTR _s;
};

// A zero-filled VARIANT, cleared when it goes away.
class VariantValue {
public:
    VariantValue() { ::VariantInit(&_v); }
    VariantValue(const VariantValue&) = delete;
    VariantValue& operator=(const VariantValue&) = delete;
    ~VariantValue() { ::VariantClear(&_v); }

    VARIANT* get() { return &_v; }
    const VARIANT& value() const { return _v; }

private:
    VARIANT _v;
};

// The one place where a VARIANT becomes our Variant: only a BSTR that is not
// null is a string; VT_NULL is Null; everything else is a value of another
// type.
Variant toVariant(const VARIANT& v);

// A null-terminated wide copy for the LPCWSTR parameters.
inline std::wstring wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

inline GUID toGuid(const Guid& g) {
    GUID out;
    out.Data1 = g.data1;
    out.Data2 = g.data2;
    out.Data3 = g.data3;
    for (int i = 0; i < 8; ++i) out.Data4[i] = g.data4[i];
    return out;
}

}  // namespace pelora::sysinfo::wbem::windows_backend
