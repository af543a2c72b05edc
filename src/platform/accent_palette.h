#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/system_theme.h"

namespace pelora::platform {

// Windows keeps the accent colour and its shades as "AccentPalette": eight
// colours of four bytes (red, green, blue, unused), from the lightest shade
// down to the darkest, the accent itself fourth. Returns none when the bytes
// do not reach the accent; a shade beyond the end takes the accent colour.
// Colours are returned fully opaque.
std::optional<AccentShades> accentShadesFromPalette(std::span<const std::uint8_t> palette);

}  // namespace pelora::platform
