#include "platform/window_backdrop.h"

namespace pelora::platform {
namespace {

// Linux desktops offer no backdrop material to applications: the effect is
// recorded (the theme holder and tests read it back) and the window keeps
// its plain background.
class RecordingWindowBackdrop final : public WindowBackdrop {
public:
    QCoro::Task<void> initialize() override {
        _initialized = true;
        co_return;
    }

    void setWindow(QWindow*) override {}

    QCoro::Task<void> setEffect(BackdropEffect effect, QColor tint, bool dark) override {
        if (!_initialized)
            throw WindowBackdropError("window backdrop: setEffect() before initialize()");
        _applied = Applied{effect, tint, dark};
        co_return;
    }

    std::optional<Applied> applied() const override { return _applied; }

private:
    bool _initialized = false;
    std::optional<Applied> _applied;
};

}  // namespace

std::shared_ptr<WindowBackdrop> createWindowBackdrop() {
    return std::make_shared<RecordingWindowBackdrop>();
}

}  // namespace pelora::platform
