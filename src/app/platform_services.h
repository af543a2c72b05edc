#pragma once

#include <memory>
#include <stdexcept>

#include "platform/package_info.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"

namespace pelora::app {

// A platform service whose registration failed at start-up.
class ServiceNotRegistered : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Registers the process's package information, preferences store and URL
// launcher before anything else runs. A service that fails to register is
// logged and start-up goes on; using it later throws ServiceNotRegistered.
void registerPlatformServices();

const platform::PackageInfo& packageInfoService();
std::shared_ptr<platform::Preferences> preferencesService();
std::shared_ptr<platform::UrlLauncher> urlLauncherService();

}  // namespace pelora::app
