#pragma once

#include <utility>

#include "sysinfo/wbem/wbem.h"

namespace pelora::sysinfo::wbem {

// Owns one reference to a COM-shaped object from the moment an out-parameter
// yields it: `ComPtr<Services> ns; locator->ConnectServer(..., ns.put());`.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(ComPtr&& other) noexcept : _p(std::exchange(other._p, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) reset(std::exchange(other._p, nullptr));
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() { reset(); }

    // Takes over a reference the caller already owns.
    static ComPtr adopt(T* p) {
        ComPtr c;
        c._p = p;
        return c;
    }

    T* get() const { return _p; }
    T* operator->() const { return _p; }
    T& operator*() const { return *_p; }
    explicit operator bool() const { return _p != nullptr; }

    // Releases the current object and returns the slot for an out-parameter.
    T** put() {
        reset();
        return &_p;
    }
    void reset(T* p = nullptr) {
        if (_p) _p->Release();
        _p = p;
    }
    T* detach() { return std::exchange(_p, nullptr); }

private:
    T* _p = nullptr;
};

// QueryInterface into a typed pointer: the object must implement T for `iid`.
template <typename T>
HRESULT queryInterface(Unknown* object, const Guid& iid, ComPtr<T>& out) {
    Unknown* raw = nullptr;
    const HRESULT hr = object->QueryInterface(iid, &raw);
    if (failed(hr) || !raw) return failed(hr) ? hr : kENoInterface;
    T* typed = dynamic_cast<T*>(raw);
    if (!typed) {
        raw->Release();
        return kENoInterface;
    }
    out.reset(typed);
    return hr;
}

// CoCreateInstance into a typed pointer.
template <typename T>
HRESULT createInstance(Runtime& rt, const Guid& clsid, const Guid& iid, ComPtr<T>& out) {
    Unknown* raw = nullptr;
    const HRESULT hr = rt.CoCreateInstance(clsid, nullptr, kClsctxAll, iid, &raw);
    if (failed(hr) || !raw) return failed(hr) ? hr : kENoInterface;
    T* typed = dynamic_cast<T*>(raw);
    if (!typed) {
        raw->Release();
        return kENoInterface;
    }
    out.reset(typed);
    return hr;
}

}  // namespace pelora::sysinfo::wbem
