#include "platform/system_theme.h"

namespace pelora::platform {

std::shared_ptr<SystemTheme> systemTheme() {
    // Never destroyed: it may hold Qt objects that must not outlive the
    // application object at static destruction time.
    static const auto* instance = new std::shared_ptr<SystemTheme>(createSystemTheme());
    return *instance;
}

}  // namespace pelora::platform
