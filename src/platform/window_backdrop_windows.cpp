#include <windows.h>

#include <QPointer>
#include <QWindow>

#include "platform/dwm_backdrop.h"
#include "platform/window_backdrop.h"

namespace pelora::platform {
namespace {

// DWM system backdrops on the main window. DWM materials take no tint; the
// tint is recorded for the window's own content, which paints the
// background (transparent where a material should show).
class DwmWindowBackdrop final : public WindowBackdrop {
public:
    QCoro::Task<void> initialize() override {
        _initialized = true;
        co_return;
    }

    void setWindow(QWindow* window) override { _window = window; }

    QCoro::Task<void> setEffect(BackdropEffect effect, QColor tint, bool dark) override {
        if (!_initialized)
            throw WindowBackdropError("window backdrop: setEffect() before initialize()");
        if (!_window) throw WindowBackdropError("window backdrop: no window");
        try {
            applyDwmBackdrop(reinterpret_cast<HWND>(_window->winId()), effect, dark);
        } catch (const DwmError& e) {
            throw WindowBackdropError(std::string("window backdrop: ") + e.what());
        }
        _applied = Applied{effect, tint, dark};
        co_return;
    }

    std::optional<Applied> applied() const override { return _applied; }

private:
    bool _initialized = false;
    QPointer<QWindow> _window;
    std::optional<Applied> _applied;
};

}  // namespace

std::shared_ptr<WindowBackdrop> createWindowBackdrop() {
    return std::make_shared<DwmWindowBackdrop>();
}

}  // namespace pelora::platform
