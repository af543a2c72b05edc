#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "auth/warranty.h"
#include "core/future.h"
#include "core/stream.h"
#include "core/subscription.h"
#include "sysinfo/wmi_win32_properties.h"

namespace pelora::net {
class DeviceService;
class HttpClient;
}  // namespace pelora::net
namespace pelora::platform {
class SecureStore;
}

namespace pelora::auth {

struct DeviceServiceDependencies {
    std::shared_ptr<net::HttpClient> client;
    std::shared_ptr<platform::SecureStore> secureStore;
    QString baseUrl;
    // The hardware inventory (the WMI access object's getWin32properties());
    // empty when there is no access object.
    std::function<core::Future<sysinfo::WmiWin32Properties>()> inventory;
};

// Finds out this PC's warranty from the account service, keeps the last good
// answer in the key store for offline use, and publishes every state on the
// application-wide warranty channel. Create with create(): the first query
// starts on construction.
class OrvoDeviceService : public std::enable_shared_from_this<OrvoDeviceService> {
public:
    static std::shared_ptr<OrvoDeviceService> create(DeviceServiceDependencies dependencies);

    // The warranty by this PC's product UUID and BIOS serial number; none when
    // there is no inventory or the service has no data.
    QCoro::Task<std::optional<Warranty>> queryWarranty();
    // A current warranty first, then every state published afterwards.
    core::Stream<std::optional<Warranty>> warrantyStateChanges();
    // Forgets the current warranty and publishes none (after a sign-out).
    void clear();
    const std::optional<Warranty>& currentWarranty() const { return _currentWarranty; }

private:
    explicit OrvoDeviceService(DeviceServiceDependencies dependencies);
    QCoro::Task<void> _init();
    QCoro::Task<std::optional<Warranty>> _queryWarranty(QString uuid, QString serialNumber);
    QCoro::Task<std::optional<Warranty>> storedCopy();
    void publish(std::optional<Warranty> warranty);
    void watchSignIns();

    DeviceServiceDependencies _deps;
    std::shared_ptr<net::DeviceService> _deviceService;
    std::optional<Warranty> _currentWarranty;
    bool _cleared = false;
    core::Subscription _signIns;
};

}  // namespace pelora::auth
