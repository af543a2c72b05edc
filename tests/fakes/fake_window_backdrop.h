#pragma once

#include <optional>
#include <vector>

#include "platform/window_backdrop.h"

namespace pelora::test {

// Records every effect applied, in order. Set `failWith` to make setEffect()
// throw that error without recording.
class FakeWindowBackdrop : public platform::WindowBackdrop {
public:
    bool initialized = false;
    QWindow* window = nullptr;
    std::vector<Applied> history;
    std::optional<platform::WindowBackdropError> failWith;

    QCoro::Task<void> initialize() override {
        initialized = true;
        co_return;
    }
    void setWindow(QWindow* w) override { window = w; }
    QCoro::Task<void> setEffect(platform::BackdropEffect effect, QColor tint, bool dark) override {
        if (failWith) throw *failWith;
        history.push_back(Applied{effect, tint, dark});
        co_return;
    }
    std::optional<Applied> applied() const override {
        if (history.empty()) return std::nullopt;
        return history.back();
    }
};

}  // namespace pelora::test
