/*
 * Builds the warranty service from the HTTP client, the key store, the service URL and a hardware
 * inventory callback. It exposes the service's warranty stream only while a screen watches it.
 */
#include "auth/device_providers.h"

#include "net/account_service_url.h"
#include "net/providers.h"
#include "platform/secure_storage_provider.h"
#include "sysinfo/wmi_providers.h"

namespace pelora::auth {

const core::Provider<std::shared_ptr<OrvoDeviceService>> deviceServiceProvider(
    "deviceServiceProvider", [](core::Ref& ref) {
        DeviceServiceDependencies deps;
        deps.client = ref.watch(net::dioProvider);
        deps.secureStore = ref.watch(platform::secureStorageProvider);
        deps.baseUrl = net::accountServiceBaseUrl();
        // Only a weak reference is captured, so the service does not keep the WMI object alive;
        // once that object is gone, an inventory request gives a failed future instead of a call
        // on a dead object.
        std::weak_ptr<sysinfo::WmiWin32> wmi = ref.watch(sysinfo::wmiProvider);
        deps.inventory = [wmi] {
            if (auto access = wmi.lock()) return access->getWin32properties();
            return core::Future<sysinfo::WmiWin32Properties>::failed(
                std::make_exception_ptr(std::runtime_error("The WMI access object is gone")));
        };
        return OrvoDeviceService::create(std::move(deps));
    });

// autoDispose: the stream is dropped when nothing watches it any more.
const core::StreamProvider<std::optional<Warranty>> deviceWarrantyStateProvider =
    core::StreamProvider<std::optional<Warranty>>::autoDispose(
        "deviceWarrantyStateProvider",
        [](core::Ref& ref) { return ref.watch(deviceServiceProvider)->warrantyStateChanges(); });

}  // namespace pelora::auth
