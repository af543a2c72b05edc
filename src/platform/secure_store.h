#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

namespace pelora::platform {

// The OS key store failed or cannot be reached. Nothing is ever kept in the
// clear instead.
class SecureStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Credentials and the warranty cache, in the OS key store (Credential Manager,
// Secret Service) under the service name "Pelora".
class SecureStore {
public:
    // Every key the application writes. The key stores cannot list entries, so
    // eraseAll() removes exactly these.
    static constexpr const char* kKnownKeys[] = {"authorization", "refreshToken", "email", "uid",
                                                 "nickname",      "warranty",     "remark"};

    virtual ~SecureStore() = default;

    // None when there is no such entry.
    virtual QCoro::Task<std::optional<QString>> read(const QString& key) = 0;
    // Stores `value`; no value deletes the entry (deleting a missing entry is fine).
    virtual QCoro::Task<void> write(const QString& key, std::optional<QString> value) = 0;
    // Deletes every known key.
    virtual QCoro::Task<void> eraseAll() = 0;
};

std::shared_ptr<SecureStore> createSecureStore();

}  // namespace pelora::platform
