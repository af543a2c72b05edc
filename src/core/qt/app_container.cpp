/*
 * Holds the application's provider container in one file-local pointer; appContainer() throws
 * std::logic_error until setAppContainer() gives it one.
 */
#include "core/qt/app_container.h"

#include <stdexcept>

namespace pelora::core {

namespace {
ProviderContainer* g_appContainer = nullptr;
}

ProviderContainer& appContainer() {
    if (!g_appContainer) throw std::logic_error("no application provider container has been set");
    return *g_appContainer;
}

void setAppContainer(ProviderContainer* container) { g_appContainer = container; }

}  // namespace pelora::core
