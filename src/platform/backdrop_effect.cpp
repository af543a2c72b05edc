/*
 * Maps backdrop effects to and from their stored preference names through one table, which both
 * functions search linearly, so a name changes in one place only.
 */
#include "platform/backdrop_effect.h"

#include <array>
#include <utility>

namespace pelora::platform {
namespace {

// A name listed twice would make backdropEffectFromName return only its first effect.
constexpr std::array<std::pair<BackdropEffect, std::string_view>, 21> kNames{{
    {BackdropEffect::Disabled, "disabled"},
    {BackdropEffect::Solid, "solid"},
    {BackdropEffect::Transparent, "transparent"},
    {BackdropEffect::Aero, "aero"},
    {BackdropEffect::Acrylic, "acrylic"},
    {BackdropEffect::Mica, "mica"},
    {BackdropEffect::Tabbed, "tabbed"},
    {BackdropEffect::Titlebar, "titlebar"},
    {BackdropEffect::Selection, "selection"},
    {BackdropEffect::Menu, "menu"},
    {BackdropEffect::Popover, "popover"},
    {BackdropEffect::Sidebar, "sidebar"},
    {BackdropEffect::HeaderView, "headerView"},
    {BackdropEffect::Sheet, "sheet"},
    {BackdropEffect::WindowBackground, "windowBackground"},
    {BackdropEffect::HudWindow, "hudWindow"},
    {BackdropEffect::FullScreenUI, "fullScreenUI"},
    {BackdropEffect::ToolTip, "toolTip"},
    {BackdropEffect::ContentBackground, "contentBackground"},
    {BackdropEffect::UnderWindowBackground, "underWindowBackground"},
    {BackdropEffect::UnderPageBackground, "underPageBackground"},
}};

}  // namespace

std::string_view backdropEffectName(BackdropEffect effect) {
    for (const auto& [e, name] : kNames)
        if (e == effect) return name;
    // An effect missing from the table yields an empty view, which no entry's name equals, so it
    // never maps back.
    return {};
}

std::optional<BackdropEffect> backdropEffectFromName(std::string_view name) {
    for (const auto& [effect, n] : kNames)
        if (n == name) return effect;
    // Matching is exact: "Mica" or " mica" give none.
    return std::nullopt;
}

}  // namespace pelora::platform
