#pragma once

#include <functional>

#include "platform/change_handlers.h"
#include "platform/system_theme.h"

namespace pelora::test {

// A system theme whose values the test sets. set() notifies the handlers at
// once, as the real services do on the main thread.
class FakeSystemTheme : public platform::SystemTheme {
public:
    int preloadCalls = 0;

    void preloadAccentColor() override { ++preloadCalls; }
    platform::AccentShades accentShades() const override { return _shades; }
    bool isDark() const override { return _dark; }
    core::Subscription onChanged(std::function<void()> handler) override {
        return _handlers.add(std::move(handler));
    }

    void set(platform::AccentShades shades, bool dark) {
        _shades = shades;
        _dark = dark;
        _handlers.notify();
    }

private:
    platform::AccentShades _shades;
    bool _dark = false;
    platform::ChangeHandlers _handlers;
};

}  // namespace pelora::test
