/*
 * Keeps the three platform services in one static registry, which registerPlatformServices fills
 * and the three accessors read. Each factory call is wrapped so that an exception is logged and
 * its slot stays empty. An accessor that finds an empty slot throws ServiceNotRegistered naming
 * that service.
 */
#include "app/platform_services.h"

#include <QLoggingCategory>

namespace pelora::app {
namespace {

Q_LOGGING_CATEGORY(lcServices, "pelora.services")

// Written once, by registerPlatformServices() before the UI thread starts
// anything else; read-only afterwards.
struct Registry {
    const platform::PackageInfo* packageInfo = nullptr;
    std::shared_ptr<platform::Preferences> preferences;
    std::shared_ptr<platform::UrlLauncher> urlLauncher;
};

// A function-local static, built on first call, so the registry exists before registration writes
// to it with no dependence on static initialisation order.
Registry& registry() {
    static Registry instance;
    return instance;
}

// Runs one registration; an exception derived from std::exception is logged as a warning and
// swallowed, which leaves that slot at its null default.
template <typename Register>
void registerLoggingFailure(const char* service, Register&& registerService) {
    try {
        registerService();
    } catch (const std::exception& error) {
        qCWarning(lcServices) << "could not register the" << service << "service:" << error.what();
    }
}

// Serves both the raw pointer slot and the shared_ptr slots, since both test false when empty; it
// returns the slot itself, so the caller dereferences or copies it.
template <typename T>
const T& registered(const T& service, const char* name) {
    if (!service) {
        throw ServiceNotRegistered(std::string("the ") + name + " service is not registered");
    }
    return service;
}

}  // namespace

void registerPlatformServices() {
    Registry& r = registry();
    registerLoggingFailure("package information",
                           [&] { r.packageInfo = &platform::packageInfo(); });
    registerLoggingFailure("preferences", [&] { r.preferences = platform::createPreferences(); });
    registerLoggingFailure("URL launcher", [&] { r.urlLauncher = platform::createUrlLauncher(); });
}

const platform::PackageInfo& packageInfoService() {
    return *registered(registry().packageInfo, "package information");
}

std::shared_ptr<platform::Preferences> preferencesService() {
    return registered(registry().preferences, "preferences");
}

std::shared_ptr<platform::UrlLauncher> urlLauncherService() {
    return registered(registry().urlLauncher, "URL launcher");
}

}  // namespace pelora::app
