#include "platform/dwm_backdrop.h"

#include <dwmapi.h>

#include <cstdio>
#include <string>

namespace pelora::platform {
namespace {

// Attribute numbers of Windows 11 (22H2 and later); older headers lack them.
constexpr DWORD kUseImmersiveDarkMode = 20;
constexpr DWORD kSystemBackdropType = 38;
constexpr int kBackdropNone = 1;
constexpr int kBackdropMainWindow = 2;
constexpr int kBackdropTransientWindow = 3;
constexpr int kBackdropTabbedWindow = 4;

std::string describe(const char* call, HRESULT result) {
    char text[96];
    std::snprintf(text, sizeof text, "%s failed: HRESULT 0x%08lX", call,
                  static_cast<unsigned long>(result));
    return text;
}

void check(const char* call, HRESULT result) {
    if (FAILED(result)) throw DwmError(call, result);
}

}  // namespace

DwmError::DwmError(const char* call, HRESULT result)
    : std::runtime_error(describe(call, result)), _result(result) {}

int dwmBackdropType(BackdropEffect effect) {
    switch (effect) {
        case BackdropEffect::Mica:
            return kBackdropMainWindow;
        case BackdropEffect::Acrylic:
            return kBackdropTransientWindow;
        case BackdropEffect::Tabbed:
            return kBackdropTabbedWindow;
        default:
            return kBackdropNone;
    }
}

void applyDwmBackdrop(HWND window, BackdropEffect effect, bool dark) {
    if (!IsWindow(window)) throw DwmError("applyDwmBackdrop (no window)", E_HANDLE);
    const BOOL darkFrame = dark ? TRUE : FALSE;
    check("DwmSetWindowAttribute(USE_IMMERSIVE_DARK_MODE)",
          DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &darkFrame, sizeof darkFrame));
    const int type = dwmBackdropType(effect);
    // A material only shows where DWM draws the frame: extend it over the
    // whole client area for a material, and take it back for none.
    const MARGINS margins = type == kBackdropNone ? MARGINS{0, 0, 0, 0} : MARGINS{-1, -1, -1, -1};
    check("DwmExtendFrameIntoClientArea", DwmExtendFrameIntoClientArea(window, &margins));
    check("DwmSetWindowAttribute(SYSTEMBACKDROP_TYPE)",
          DwmSetWindowAttribute(window, kSystemBackdropType, &type, sizeof type));
}

}  // namespace pelora::platform
