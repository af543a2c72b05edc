/*
 * Tests the Windows registry-backed system theme against keys under a private path in
 * HKEY_CURRENT_USER, pointing readThemeRegistry and RegistrySystemTheme there through
 * ThemeRegistryLocation. The fixture wipes that path before and after each test and installs its
 * RunLoop as the main loop, on which RegistrySystemTheme publishes changes; tests then drive that
 * loop with runUntil and drain.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <vector>

#include "core/run_loop.h"
#include "platform/system_theme_windows.h"

namespace pelora::platform {
namespace {

// The values live under a key of the test's own in the (Wine) user hive.
class RegistryThemeTest : public ::testing::Test {
protected:
    // Deleting the whole tree first removes values an earlier failed run may have left, so the
    // missing-value test starts from nothing.
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, kRoot);
        location.accentKey = std::wstring(kRoot) + L"\\Accent";
        location.personalizeKey = std::wstring(kRoot) + L"\\Personalize";
        // The theme publishes through the main loop, so this is set before any theme is made;
        // TearDown clears it again.
        core::setMainLoop(&loop);
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, kRoot);
        core::setMainLoop(nullptr);
    }

    // AccentPalette is written as REG_BINARY; RegSetKeyValueW creates the Accent subkey when it is
    // missing.
    void setPalette(const std::vector<std::uint8_t>& bytes) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, location.accentKey.c_str(), L"AccentPalette",
                                  REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }
    void setAppsUseLightTheme(DWORD value) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, location.personalizeKey.c_str(),
                                  L"AppsUseLightTheme", REG_DWORD, &value, sizeof value),
                  ERROR_SUCCESS);
    }

    static constexpr const wchar_t* kRoot = L"Software\\PeloraTests\\Theme";
    ThemeRegistryLocation location;
    core::RunLoop loop;
};

// Builds eight four-byte entries where entry i is 0x10·i, 0x80, 0xFF, 0x00; the tests expect entry
// 0 as lightest (0xFF0080FF), entry 3 as normal (0xFF3080FF) and entry 6 as darkest (0xFF6080FF),
// the first three bytes read as red, green and blue under an opaque alpha.
std::vector<std::uint8_t> palette() {
    std::vector<std::uint8_t> bytes;
    for (std::uint8_t i = 0; i < 8; ++i)
        bytes.insert(bytes.end(), {std::uint8_t(0x10 * i), 0x80, 0xFF, 0x00});
    return bytes;
}

TEST_F(RegistryThemeTest, ReadsPaletteAndAppsTheme) {
    setPalette(palette());
    // An AppsUseLightTheme of 0 is expected to read as dark, 1 as light.
    setAppsUseLightTheme(0);
    const auto reading = readThemeRegistry(location);
    ASSERT_TRUE(reading.shades.has_value());
    EXPECT_EQ(reading.shades->lightest, 0xFF0080FFu);
    EXPECT_EQ(reading.shades->normal, 0xFF3080FFu);
    EXPECT_EQ(reading.shades->darkest, 0xFF6080FFu);
    EXPECT_TRUE(reading.dark);

    setAppsUseLightTheme(1);
    EXPECT_FALSE(readThemeRegistry(location).dark);
}

TEST_F(RegistryThemeTest, MissingValuesGiveNoShadesAndLight) {
    // With neither key present the reading has no shades and defaults to light.
    const auto reading = readThemeRegistry(location);
    EXPECT_EQ(reading.shades, std::nullopt);
    EXPECT_FALSE(reading.dark);

    // A value of the wrong type is no value.
    const DWORD notBinary = 7;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, location.accentKey.c_str(), L"AccentPalette",
                              REG_DWORD, &notBinary, sizeof notBinary),
              ERROR_SUCCESS);
    EXPECT_EQ(readThemeRegistry(location).shades, std::nullopt);
}

TEST_F(RegistryThemeTest, PreloadPublishesOnTheMainLoop) {
    setPalette(palette());
    setAppsUseLightTheme(0);
    RegistrySystemTheme theme(location);
    int changes = 0;
    auto subscription = theme.onChanged([&] { ++changes; });
    // Before preloading, the theme holds default-constructed shades.
    EXPECT_EQ(theme.accentShades(), AccentShades{});

    theme.preloadAccentColor();
    ASSERT_TRUE(loop.runUntil([&] { return changes > 0; }));
    // drain runs anything else already queued, so the count of exactly one shows the preload
    // published once.
    loop.drain();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(theme.accentShades().normal, 0xFF3080FFu);
    EXPECT_TRUE(theme.isDark());

    // Windows switching to light, then a new accent colour.
    setAppsUseLightTheme(1);
    // No further call is made: the theme picks up registry writes on its own and publishes them on
    // the loop.
    ASSERT_TRUE(loop.runUntil([&] { return !theme.isDark(); }));
    auto newPalette = palette();
    // Byte 12 is the first byte of entry 3, the normal shade, so normal becomes 0xFFEE80FF.
    newPalette[12] = 0xEE;
    setPalette(newPalette);
    ASSERT_TRUE(loop.runUntil([&] { return theme.accentShades().normal == 0xFFEE80FFu; }));
    // One notification each for the preload, the switch to light and the new palette.
    EXPECT_EQ(changes, 3);
}

}  // namespace
}  // namespace pelora::platform
