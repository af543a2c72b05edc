/*
 * Fills the package information from the running executable's version resource. executablePath
 * finds the file, and VersionResource loads its resource and picks the first listed translation.
 * string looks values up under that translation and toUtf8 converts them. packageInfo builds the
 * record once. A failing step yields empty strings, not an error.
 */
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/package_info.h"

namespace pelora::platform {
namespace {

std::wstring executablePath() {
    // GetModuleFileNameW returns the buffer size when it cuts the path, so only a length below the
    // size means the whole path fit.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // Zero means the call failed; the empty path then gives an empty version resource.
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);  // truncated: try a larger buffer
    }
}

std::string toUtf8(const wchar_t* text) {
    // With -1 the size counts the terminator, so 1 means an empty text.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    result.resize(static_cast<std::size_t>(size) - 1);  // without the terminator
    return result;
}

// The executable's version resource, read as a whole; empty when it has none.
class VersionResource {
public:
    explicit VersionResource(const std::wstring& path) {
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
        // A size of zero means there is no version resource.
        if (size == 0) return;
        _data.resize(size);
        if (!GetFileVersionInfoW(path.c_str(), 0, size, _data.data())) {
            // Cleared data makes every string() lookup return empty.
            _data.clear();
            return;
        }
        // Strings are looked up under the first translation the resource lists.
        struct Translation {
            WORD language;
            WORD codePage;
        }* translations = nullptr;
        UINT length = 0;
        if (VerQueryValueW(_data.data(), L"\\VarFileInfo\\Translation",
                           reinterpret_cast<void**>(&translations), &length) &&
            length >= sizeof(Translation)) {
            wchar_t prefix[40];
            // Each WORD becomes four hex digits: language 0x409 and code page 0x4b0 give
            // \StringFileInfo\040904b0\.
            swprintf(prefix, 40, L"\\StringFileInfo\\%04x%04x\\", translations[0].language,
                     translations[0].codePage);
            _prefix = prefix;
        }
    }

    // The named string of the first translation; empty when missing.
    std::string string(const wchar_t* name) const {
        if (_data.empty() || _prefix.empty()) return {};
        const std::wstring query = _prefix + name;
        wchar_t* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(_data.data(), query.c_str(), reinterpret_cast<void**>(&value),
                            &length) ||
            length == 0 || value == nullptr)
            return {};
        return toUtf8(value);
    }

private:
    std::vector<std::uint8_t> _data;
    std::wstring _prefix;
};

}  // namespace

const PackageInfo& packageInfo() {
    // A function-local static is initialised once even with concurrent first callers.
    static const PackageInfo info = [] {
        const VersionResource resource(executablePath());
        const auto version = splitProductVersion(resource.string(L"ProductVersion"));
        return PackageInfo{resource.string(L"ProductName"),
                           resource.string(L"InternalName"),
                           version.version,
                           version.buildNumber,
                           {}};
    }();
    return info;
}

}  // namespace pelora::platform
