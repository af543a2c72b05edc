#pragma once

#include "core/provider_container.h"

namespace pelora::core {

// The application's one provider container, for objects that QML creates and
// that therefore cannot be handed it (page models). The application root sets
// it before the first page exists and clears it when the container goes.
ProviderContainer& appContainer();
void setAppContainer(ProviderContainer* container);

}  // namespace pelora::core
