/*
 * Tests pure helpers of the platform layer that need no window or system service: splitting the
 * product version text, the name table of backdrop effects, and turning a raw accent palette into
 * seven shades. Each test calls the function with literal inputs and compares whole results.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/accent_palette.h"
#include "platform/backdrop_effect.h"
#include "platform/package_info.h"

namespace pelora::platform {
namespace {

// Only the first '+' splits: everything after it, further plus signs included, is the build
// number. A trailing '+' leaves the build number empty, and so does text without '+'.
TEST(SplitProductVersion, SplitsAtTheFirstPlus) {
    struct Case {
        const char* text;
        ProductVersion expected;
    };
    const Case cases[] = {
        {"2.3.4+56", {"2.3.4", "56"}},
        {"2.3.4", {"2.3.4", ""}},
        {"1.0.0+build+7", {"1.0.0", "build+7"}},
        {"1.0.0+", {"1.0.0", ""}},
        {"", {"", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitProductVersion(c.text), c.expected) << c.text;
}

// The names follow the enum order. Each name must map to the enumerator whose integer value is its
// index, and that enumerator must map back to exactly the same text.
TEST(BackdropEffectNames, EveryEffectRoundTripsAndNamesAreExact) {
    const char* const names[] = {"disabled",
                                 "solid",
                                 "transparent",
                                 "aero",
                                 "acrylic",
                                 "mica",
                                 "tabbed",
                                 "titlebar",
                                 "selection",
                                 "menu",
                                 "popover",
                                 "sidebar",
                                 "headerView",
                                 "sheet",
                                 "windowBackground",
                                 "hudWindow",
                                 "fullScreenUI",
                                 "toolTip",
                                 "contentBackground",
                                 "underWindowBackground",
                                 "underPageBackground"};
    int index = 0;
    for (const char* name : names) {
        const auto effect = backdropEffectFromName(name);
        ASSERT_TRUE(effect.has_value()) << name;
        EXPECT_EQ(static_cast<int>(*effect), index++) << name;
        EXPECT_EQ(backdropEffectName(*effect), name);
    }
    // Matching is exact: a different case, a trailing space or empty text give no effect.
    for (const char* other : {"Mica", "MICA", "headerview", "", "mica "})
        EXPECT_EQ(backdropEffectFromName(other), std::nullopt) << other;
}

// Entry i holds 0x10+i, 0x20+i, 0x30+i and a zero byte. Shades come out as opaque 0xFFRRGGBB, so
// entry 0 gives 0xFF102030, and entries 0 to 6 map in turn from lightest to darkest.
TEST(AccentPalette, MapsTheEightEntriesFromLightestToDarkest) {
    // Entries 0..7 as R, G, B, unused; the last entry is not a shade.
    std::vector<std::uint8_t> palette;
    for (std::uint8_t i = 0; i < 8; ++i)
        palette.insert(palette.end(), {std::uint8_t(0x10 + i), std::uint8_t(0x20 + i),
                                       std::uint8_t(0x30 + i), 0x00});
    const auto shades = accentShadesFromPalette(palette);
    ASSERT_TRUE(shades.has_value());
    EXPECT_EQ(shades->lightest, 0xFF102030u);
    EXPECT_EQ(shades->lighter, 0xFF112131u);
    EXPECT_EQ(shades->light, 0xFF122232u);
    EXPECT_EQ(shades->normal, 0xFF132333u);
    EXPECT_EQ(shades->dark, 0xFF142434u);
    EXPECT_EQ(shades->darker, 0xFF152535u);
    EXPECT_EQ(shades->darkest, 0xFF162636u);
}

// Sixteen bytes end with entry 3, the accent, which becomes normal. The lighter shades come from
// entries 0 to 2, and the missing dark shades fall back to the accent. The accent entry's fourth
// byte, 0xFF, is ignored.
TEST(AccentPalette, ShortPalettes) {
    // Up to the accent only: the darker shades take the accent colour.
    const std::vector<std::uint8_t> upToAccent = {1, 1, 1, 0, 2,    2,    2,    0,
                                                  3, 3, 3, 0, 0xAA, 0xBB, 0xCC, 0xFF};
    const auto shades = accentShadesFromPalette(upToAccent);
    ASSERT_TRUE(shades.has_value());
    EXPECT_EQ(shades->normal, 0xFFAABBCCu);  // the unused byte never becomes alpha
    EXPECT_EQ(shades->lightest, 0xFF010101u);
    EXPECT_EQ(shades->dark, 0xFFAABBCCu);
    EXPECT_EQ(shades->darkest, 0xFFAABBCCu);

    // Not reaching the accent: no colours at all.
    const std::vector<std::uint8_t> tooShort(14, 0x40);
    // Fourteen bytes end two bytes into entry 3, so no complete accent entry exists and the result
    // is empty, as for an empty palette.
    EXPECT_EQ(accentShadesFromPalette(tooShort), std::nullopt);
    EXPECT_EQ(accentShadesFromPalette({}), std::nullopt);
}

// A default AccentShades has all seven shades set to 0xFF00B7C3, the same as uniform with that
// colour.
TEST(AccentShades, StartAsTheFallbackColour) {
    EXPECT_EQ(AccentShades{}, AccentShades::uniform(0xFF00B7C3));
}

}  // namespace
}  // namespace pelora::platform
