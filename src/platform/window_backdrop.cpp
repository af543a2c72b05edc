#include "platform/window_backdrop.h"

namespace pelora::platform {

std::shared_ptr<WindowBackdrop> windowBackdrop() {
    // Never destroyed: it may hold Qt objects that must not outlive the
    // application object at static destruction time.
    static const auto* instance = new std::shared_ptr<WindowBackdrop>(createWindowBackdrop());
    return *instance;
}

}  // namespace pelora::platform
