#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/change_handlers.h"
#include "platform/registry_change_watcher.h"
#include "platform/system_theme.h"

namespace pelora::platform {

// Where Windows keeps the accent palette and the apps' light/dark choice.
struct ThemeRegistryLocation {
    HKEY root = HKEY_CURRENT_USER;
    std::wstring accentKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Accent";
    std::wstring personalizeKey =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
};

// What the registry says now: the shades when "AccentPalette" reaches the
// accent colour, and whether "AppsUseLightTheme" is 0 (missing counts as light).
struct ThemeRegistryReading {
    std::optional<AccentShades> shades;
    bool dark = false;
};
ThemeRegistryReading readThemeRegistry(const ThemeRegistryLocation& location);

// Reads "AccentPalette" and "AppsUseLightTheme" on a watcher thread, at the
// preload and after every change of them, and publishes them on the main
// loop. A missing palette keeps the fallback colour; a missing
// "AppsUseLightTheme" counts as light.
class RegistrySystemTheme final : public SystemTheme {
public:
    explicit RegistrySystemTheme(ThemeRegistryLocation location = {});

    void preloadAccentColor() override;
    AccentShades accentShades() const override { return _state->shades; }
    bool isDark() const override { return _state->dark; }
    core::Subscription onChanged(std::function<void()> handler) override {
        return _state->handlers.add(std::move(handler));
    }

private:
    // Shared with readings already posted to the main loop, which may arrive
    // after this object is gone.
    struct State {
        AccentShades shades;
        bool dark = false;
        ChangeHandlers handlers;
    };
    static void take(const std::shared_ptr<State>& state, const ThemeRegistryReading& reading);

    ThemeRegistryLocation _location;
    std::shared_ptr<State> _state = std::make_shared<State>();
    std::unique_ptr<RegistryChangeWatcher> _watcher;  // last: stops before the rest goes
};

}  // namespace pelora::platform
