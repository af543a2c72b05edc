#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/backdrop_effect.h"

class QWindow;

namespace pelora::platform {

// The backdrop could not be applied (not initialised, no window, or the
// window system refused it).
class WindowBackdropError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The effect behind the main window's content (Mica on Windows 11). On Linux
// the effect is recorded and the window stays plain.
class WindowBackdrop {
public:
    // What was last asked of setEffect().
    struct Applied {
        BackdropEffect effect;
        QColor tint;
        bool dark;
        bool operator==(const Applied&) const = default;
    };

    virtual ~WindowBackdrop() = default;

    // Prepares the service; start-up calls it once before any setEffect().
    virtual QCoro::Task<void> initialize() = 0;
    // The window the effect applies to (the main window, once it exists).
    virtual void setWindow(QWindow* window) = 0;
    // Applies `effect` with a tint colour and the dark flag of the window
    // frame. Throws WindowBackdropError before initialize().
    virtual QCoro::Task<void> setEffect(BackdropEffect effect, QColor tint, bool dark) = 0;
    // The last effect applied, none before the first.
    virtual std::optional<Applied> applied() const = 0;
};

// A new service for this platform.
std::shared_ptr<WindowBackdrop> createWindowBackdrop();
// The process's service: start-up initialises it, the theme holder applies
// effects through it.
std::shared_ptr<WindowBackdrop> windowBackdrop();

}  // namespace pelora::platform
