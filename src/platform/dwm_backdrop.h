#pragma once

#include <windows.h>

#include <stdexcept>

#include "platform/backdrop_effect.h"

namespace pelora::platform {

// A DWM call failed; carries its HRESULT.
class DwmError : public std::runtime_error {
public:
    DwmError(const char* call, HRESULT result);
    HRESULT result() const { return _result; }

private:
    HRESULT _result;
};

// The DWM system backdrop type for an effect (DWMSBT_*): Mica for mica, the
// transient-window material for acrylic, the tabbed material for tabbed,
// none for every other effect, which DWM has no material for.
int dwmBackdropType(BackdropEffect effect);

// Applies the effect to a top-level window: the dark frame flag, the system
// backdrop type, and a frame extended over the client area where a material
// must show through it. Throws DwmError when DWM refuses a step.
void applyDwmBackdrop(HWND window, BackdropEffect effect, bool dark);

}  // namespace pelora::platform
