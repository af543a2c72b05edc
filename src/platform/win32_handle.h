/*
 * Owns Win32 handles through RAII. The close function is a template argument, so one class serves
 * both kernel handles and registry keys. Moving leaves the source null.
 */
#pragma once

#include <windows.h>

#include <utility>

namespace pelora::platform {

// Owns one Win32 handle and closes it with `Close`. Move-only.
template <typename Handle, auto Close>
class UniqueWin32 {
public:
    UniqueWin32() = default;
    explicit UniqueWin32(Handle handle) : _handle(handle) {}
    UniqueWin32(UniqueWin32&& other) noexcept : _handle(std::exchange(other._handle, nullptr)) {}
    UniqueWin32& operator=(UniqueWin32&& other) noexcept {
        // The self-move guard keeps reset from closing the handle that is about to be kept.
        if (this != &other) {
            reset();
            _handle = std::exchange(other._handle, nullptr);
        }
        return *this;
    }
    UniqueWin32(const UniqueWin32&) = delete;
    UniqueWin32& operator=(const UniqueWin32&) = delete;
    ~UniqueWin32() { reset(); }

    Handle get() const { return _handle; }
    explicit operator bool() const { return _handle != nullptr; }
    void reset() {
        // The handle is nulled before Close runs, so a second reset or the destructor never closes
        // it twice.
        if (_handle) Close(std::exchange(_handle, nullptr));
    }

private:
    Handle _handle = nullptr;
};

using UniqueHandle = UniqueWin32<HANDLE, &CloseHandle>;
using UniqueKey = UniqueWin32<HKEY, &RegCloseKey>;

}  // namespace pelora::platform
