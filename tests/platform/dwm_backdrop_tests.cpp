#include <gtest/gtest.h>
#include <windows.h>

#include "platform/dwm_backdrop.h"

namespace pelora::platform {
namespace {

TEST(DwmBackdrop, MaterialsForMicaAcrylicAndTabbedOnly) {
    EXPECT_EQ(dwmBackdropType(BackdropEffect::Mica), 2);
    EXPECT_EQ(dwmBackdropType(BackdropEffect::Acrylic), 3);
    EXPECT_EQ(dwmBackdropType(BackdropEffect::Tabbed), 4);
    for (auto effect : {BackdropEffect::Disabled, BackdropEffect::Solid,
                        BackdropEffect::Transparent, BackdropEffect::Aero, BackdropEffect::Sidebar})
        EXPECT_EQ(dwmBackdropType(effect), 1) << backdropEffectName(effect);
}

TEST(DwmBackdrop, NoWindowIsAnError) {
    try {
        applyDwmBackdrop(nullptr, BackdropEffect::Mica, false);
        FAIL() << "no error";
    } catch (const DwmError& e) {
        EXPECT_EQ(e.result(), E_HANDLE);
    }
}

// Wine's DWM does not implement the Windows 11 attributes: what counts here is
// that a real window either takes the effect or the failure arrives as a
// DwmError with its HRESULT, never silently. Without a display Wine makes only
// message-only windows.
TEST(DwmBackdrop, ARealWindowTakesTheEffectOrReportsTheFailure) {
    HWND window = CreateWindowExW(0, L"STATIC", L"backdrop test", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                  100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window)
        window = CreateWindowExW(0, L"STATIC", L"backdrop test", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr) << "error " << GetLastError();
    for (auto effect : {BackdropEffect::Mica, BackdropEffect::Disabled}) {
        try {
            applyDwmBackdrop(window, effect, true);
        } catch (const DwmError& e) {
            EXPECT_TRUE(FAILED(e.result())) << e.what();
            EXPECT_NE(std::string(e.what()).find("HRESULT 0x"), std::string::npos);
        }
    }
    DestroyWindow(window);
}

}  // namespace
}  // namespace pelora::platform
