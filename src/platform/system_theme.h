#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/subscription.h"

namespace pelora::platform {

// A colour as 0xAARRGGBB.
using Argb = std::uint32_t;

// The colour every shade holds until the system's accent colour is known.
inline constexpr Argb kFallbackAccentColor = 0xFF00B7C3;

// The system accent colour and its shades. A shade the system does not report
// takes the accent colour itself.
struct AccentShades {
    Argb darkest = kFallbackAccentColor;
    Argb darker = kFallbackAccentColor;
    Argb dark = kFallbackAccentColor;
    Argb normal = kFallbackAccentColor;  // the accent colour
    Argb light = kFallbackAccentColor;
    Argb lighter = kFallbackAccentColor;
    Argb lightest = kFallbackAccentColor;

    static AccentShades uniform(Argb accent) {
        return {accent, accent, accent, accent, accent, accent, accent};
    }
    bool operator==(const AccentShades&) const = default;
};

// The desktop's accent colour and light/dark setting. Values are read in the
// background: until the first read completes the shades are the fallback
// colour and the theme counts as light. Used on the main thread only.
class SystemTheme {
public:
    virtual ~SystemTheme() = default;

    // Starts reading the accent colour in the background; returns at once.
    // Later calls do nothing.
    virtual void preloadAccentColor() = 0;
    virtual AccentShades accentShades() const = 0;
    virtual bool isDark() const = 0;
    // `handler` runs on the main thread after the shades or the dark flag
    // changed, until the subscription ends.
    virtual core::Subscription onChanged(std::function<void()> handler) = 0;
};

// A new service for this platform.
std::shared_ptr<SystemTheme> createSystemTheme();
// The process's service: start-up preloads it, the theme holder reads it.
std::shared_ptr<SystemTheme> systemTheme();

}  // namespace pelora::platform
