/*
 * Works out this PC's warranty and publishes it on the shared warranty channel. create()
 * subscribes to sign-ins and starts _init(). _init() reads the key-store copy, asks the service
 * through queryWarranty() and _queryWarranty(), then publishes the answer, the copy, none or an
 * error. A successful answer with data is written to the key store for later fallback. clear()
 * sets a flag so the next sign-in runs _init() again, and warrantyStateChanges() replays
 * _currentWarranty before channel events.
 */
#include "auth/orvo_device_service.h"

#include <cmath>

#include "auth/auth_state_channel.h"
#include "auth/warranty_state_channel.h"
#include "core/qt/await_future.h"
#include "net/device_service.h"
#include "net/http_error.h"
#include "net/orvo_api_exception.h"
#include "platform/secure_store.h"

namespace pelora::auth {

namespace {
const QString kStoreWarranty = QStringLiteral("warranty");
const QString kStoreRemark = QStringLiteral("remark");

// Sorts a failed query: service and HTTP errors count as an answer of none, and anything else
// reaches listeners as an error.
bool isServiceFailure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const net::OrvoApiException&) {
        return true;
    } catch (const net::HttpError&) {
        return true;
    } catch (...) {
        return false;
    }
}
}  // namespace

std::shared_ptr<OrvoDeviceService> OrvoDeviceService::create(DeviceServiceDependencies dependencies) {
    std::shared_ptr<OrvoDeviceService> service(new OrvoDeviceService(std::move(dependencies)));
    // weak_from_this() and shared_from_this() only work once a shared_ptr owns the object, so
    // these calls cannot run in the constructor.
    service->watchSignIns();
    service->_init();
    return service;
}

OrvoDeviceService::OrvoDeviceService(DeviceServiceDependencies dependencies)
    : _deps(std::move(dependencies)),
      _deviceService(std::make_shared<net::DeviceService>(_deps.client, _deps.baseUrl)) {}

void OrvoDeviceService::watchSignIns() {
    // After a sign-out cleared the warranty, the next sign-in in the same run
    // looks this PC's warranty up again, as a fresh start would.
    std::weak_ptr<OrvoDeviceService> weak = weak_from_this();
    _signIns = authStateChannel().listen(
        {[weak](const core::ValueWrapper<std::shared_ptr<OrvoUserPlatform>>& event) {
             auto self = weak.lock();
             // Acts only on a non-null user arriving after clear(). The flag is reset first, so a
             // second sign-in does not query again.
             if (!self || !event.value || !*event.value || !self->_cleared) return;
             self->_cleared = false;
             self->_init();
         },
         [](std::exception_ptr) {}});
}

QCoro::Task<std::optional<Warranty>> OrvoDeviceService::storedCopy() {
    const auto date = co_await _deps.secureStore->read(kStoreWarranty);
    const auto remark = co_await _deps.secureStore->read(kStoreRemark);
    if (!date || !remark) co_return std::nullopt;
    bool ok = false;
    const double number = date->trimmed().toDouble(&ok);
    // Both entries must exist and the date must be a finite number. For example, "12.7" becomes 12
    // after truncation, while empty or non-numeric text gives no copy.
    if (!ok || !std::isfinite(number)) co_return std::nullopt;
    co_return Warranty{static_cast<qint64>(number), parseBool(*remark)};
}

QCoro::Task<void> OrvoDeviceService::_init() {
    auto self = shared_from_this();
    std::optional<Warranty> copy;
    try {
        copy = co_await storedCopy();
    } catch (...) {
        // A locked or missing key store means there is no offline copy; the
        // query still runs, so the state does not stay loading.
    }
    std::optional<Warranty> result;
    std::exception_ptr error;
    try {
        result = co_await queryWarranty();
    } catch (...) {
        error = std::current_exception();
    }
    // A fresh answer, even none, replaces the current warranty. On failure the stored copy stands
    // in. A service failure without a copy publishes none. Any other failure goes out as an error
    // and leaves _currentWarranty unchanged.
    if (!error) {
        _currentWarranty = result;
        publish(result);
    } else if (copy) {
        _currentWarranty = copy;
        publish(copy);
    } else if (isServiceFailure(error)) {
        publish(std::nullopt);
    } else {
        warrantyStateChannel().addError(error);
    }
}

QCoro::Task<std::optional<Warranty>> OrvoDeviceService::queryWarranty() {
    auto self = shared_from_this();
    // Without an inventory function there is nothing to identify the PC by, so no request is made.
    if (!_deps.inventory) co_return std::nullopt;
    const auto properties = co_await core::awaitFuture(_deps.inventory());
    co_return co_await _queryWarranty(QString::fromStdString(properties.computerSystemProductUUID),
                                      QString::fromStdString(properties.biosSerialNumber));
}

QCoro::Task<std::optional<Warranty>> OrvoDeviceService::_queryWarranty(QString uuid, QString serialNumber) {
    auto self = shared_from_this();
    const auto envelope = co_await _deviceService->getWarranty(uuid, serialNumber);
    // A non-success code becomes an OrvoApiException, which _init() treats as a service failure.
    if (envelope.code != net::kApiSuccessCode) throw net::OrvoApiException(envelope.code, envelope.msg);
    if (!envelope.data) co_return std::nullopt;
    // Written before returning so storedCopy() can fall back on it; remark is stored as "true" or
    // "false" for parseBool().
    co_await _deps.secureStore->write(kStoreWarranty, envelope.data->date.toText());
    co_await _deps.secureStore->write(kStoreRemark,
                                      envelope.data->remark ? QStringLiteral("true") : QStringLiteral("false"));
    co_return Warranty::fromBean(*envelope.data);
}

core::Stream<std::optional<Warranty>> OrvoDeviceService::warrantyStateChanges() {
    std::weak_ptr<OrvoDeviceService> weak = weak_from_this();
    return core::Stream<std::optional<Warranty>>([weak](core::StreamSink<std::optional<Warranty>> sink) {
        auto active = std::make_shared<bool>(true);
        // Posted rather than delivered at once, so it arrives after listen returns; the shared
        // flag drops it if the listener cancels first.
        if (auto self = weak.lock(); self && self->_currentWarranty) {
            core::mainLoop().post([active, warranty = self->_currentWarranty, onData = sink.onData] {
                if (*active) onData(warranty);
            });
        }
        auto subscription = std::make_shared<core::Subscription>(warrantyStateChannel().listen(
            {[onData = sink.onData](const core::ValueWrapper<Warranty>& event) { onData(event.value); },
             sink.onError}));
        return core::Subscription([active, subscription] {
            *active = false;
            subscription->cancel();
        });
    });
}

void OrvoDeviceService::clear() {
    _currentWarranty.reset();
    _cleared = true;
    publish(std::nullopt);
}

void OrvoDeviceService::publish(std::optional<Warranty> warranty) {
    warrantyStateChannel().add({std::move(warranty)});
}

}  // namespace pelora::auth
