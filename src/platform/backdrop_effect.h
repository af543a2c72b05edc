#pragma once

#include <optional>
#include <string_view>

namespace pelora::platform {

// Window backdrop effects, in the order of their stored names. Which of them
// a platform can show is the backend's business; the names are what the
// "window_effect" preference holds.
enum class BackdropEffect {
    Disabled,
    Solid,
    Transparent,
    Aero,
    Acrylic,
    Mica,
    Tabbed,
    Titlebar,
    Selection,
    Menu,
    Popover,
    Sidebar,
    HeaderView,
    Sheet,
    WindowBackground,
    HudWindow,
    FullScreenUI,
    ToolTip,
    ContentBackground,
    UnderWindowBackground,
    UnderPageBackground,
};

// The stored name of an effect ("mica", "headerView", ...).
std::string_view backdropEffectName(BackdropEffect effect);
// The effect whose name equals `name` exactly (case-sensitive); none otherwise.
std::optional<BackdropEffect> backdropEffectFromName(std::string_view name);

}  // namespace pelora::platform
