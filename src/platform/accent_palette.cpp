/*
 * Reads the accent colour and its shades from packed palette bytes. colorAt turns the first three
 * bytes of one entry into an opaque ARGB value. accentShadesFromPalette needs the accent entry and
 * lets any missing shade fall back to it.
 */
#include "platform/accent_palette.h"

#include <cstddef>

namespace pelora::platform {
namespace {

enum PaletteIndex : std::size_t { Lightest, Lighter, Light, Accent, Dark, Darker, Darkest };

std::optional<Argb> colorAt(std::span<const std::uint8_t> palette, std::size_t index) {
    const std::size_t offset = index * 4;
    // Index 3 needs bytes 12 to 14, so at least 15 bytes yield an accent.
    if (offset + 3 > palette.size()) return std::nullopt;
    return 0xFF000000u | (Argb{palette[offset]} << 16) | (Argb{palette[offset + 1]} << 8) |
           Argb{palette[offset + 2]};
}

}  // namespace

std::optional<AccentShades> accentShadesFromPalette(std::span<const std::uint8_t> palette) {
    const auto accent = colorAt(palette, Accent);
    if (!accent) return std::nullopt;
    const auto shade = [&](std::size_t index) { return colorAt(palette, index).value_or(*accent); };
    return AccentShades{shade(Darkest), shade(Darker),  shade(Dark),    *accent,
                        shade(Light),   shade(Lighter), shade(Lightest)};
}

}  // namespace pelora::platform
