/*
 * Reads the accent palette and the apps' light/dark choice from the registry and publishes them on
 * the main loop. preloadAccentColor creates one watcher on both keys. Its callback reads the
 * registry on the watcher thread and posts the reading, where take merges it into the shared State
 * and notifies. Posted tasks hold State only weakly, so a reading that arrives after the theme is
 * gone is dropped.
 */
#include "platform/system_theme_windows.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "core/event_loop.h"
#include "platform/accent_palette.h"

namespace pelora::platform {
namespace {

std::optional<std::vector<std::uint8_t>> readBinary(const ThemeRegistryLocation& at,
                                                    const wchar_t* name) {
    // The first call passes no buffer and only learns the size.
    DWORD size = 0;
    if (RegGetValueW(at.root, at.accentKey.c_str(), name, RRF_RT_REG_BINARY, nullptr, nullptr,
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<std::uint8_t> data(size);
    if (RegGetValueW(at.root, at.accentKey.c_str(), name, RRF_RT_REG_BINARY, nullptr, data.data(),
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The second call may report fewer bytes than the first did.
    data.resize(size);
    return data;
}

std::optional<DWORD> readDword(HKEY root, const std::wstring& key, const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

}  // namespace

ThemeRegistryReading readThemeRegistry(const ThemeRegistryLocation& at) {
    ThemeRegistryReading reading;
    if (const auto palette = readBinary(at, L"AccentPalette"))
        reading.shades = accentShadesFromPalette(*palette);
    // A missing value is nullopt, which is not equal to 0, so it counts as light.
    reading.dark = readDword(at.root, at.personalizeKey, L"AppsUseLightTheme") == DWORD{0};
    return reading;
}

RegistrySystemTheme::RegistrySystemTheme(ThemeRegistryLocation location)
    : _location(std::move(location)) {}

void RegistrySystemTheme::preloadAccentColor() {
    // An existing watcher means the preload already ran, so later calls do nothing.
    if (_watcher) return;
    std::weak_ptr<State> weak = _state;
    _watcher = std::make_unique<RegistryChangeWatcher>(
        _location.root, std::vector<std::wstring>{_location.accentKey, _location.personalizeKey},
        [location = _location, weak] {
            // readThemeRegistry runs in the capture, on the watcher thread, so the main loop
            // receives a finished reading.
            core::mainLoop().post([weak, reading = readThemeRegistry(location)] {
                if (const auto state = weak.lock()) take(state, reading);
            });
        });
}

void RegistrySystemTheme::take(const std::shared_ptr<State>& state,
                               const ThemeRegistryReading& reading) {
    // A missing palette keeps the current shades, but the dark flag is always replaced.
    const AccentShades shades = reading.shades.value_or(state->shades);
    if (shades == state->shades && reading.dark == state->dark) return;
    state->shades = shades;
    state->dark = reading.dark;
    state->handlers.notify();
}

std::shared_ptr<SystemTheme> createSystemTheme() {
    return std::make_shared<RegistrySystemTheme>();
}

}  // namespace pelora::platform
