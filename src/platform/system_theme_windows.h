#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/change_handlers.h"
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

// Reads "AccentPalette" and "AppsUseLightTheme" on a worker thread and
// publishes them on the main loop. A missing palette keeps the fallback
// colour; a missing "AppsUseLightTheme" counts as light.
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
    // Shared with the pending read, which may finish after this object is gone.
    struct State {
        AccentShades shades;
        bool dark = false;
        ChangeHandlers handlers;
    };

    ThemeRegistryLocation _location;
    bool _started = false;
    std::shared_ptr<State> _state = std::make_shared<State>();
};

}  // namespace pelora::platform
