#include <qt6keychain/keychain.h>

#include <QCoro/QCoroSignal>
#include <QMetaObject>
#include <memory>

#include "platform/secure_store.h"

namespace pelora::platform {
namespace {

const QString kServiceName = QStringLiteral("Pelora");

// Runs one key-store job to its end. The job is started from the event loop,
// after the coroutine has begun to wait for its signal: a backend may finish a
// job inside start(), which would otherwise be missed.
QCoro::Task<void> run(QKeychain::Job& job) {
    // qtkeychain would otherwise fall back to a plain-text settings file when
    // no key store answers; credentials must never be written in the clear.
    job.setInsecureFallback(false);
    job.setAutoDelete(false);
    QMetaObject::invokeMethod(&job, &QKeychain::Job::start, Qt::QueuedConnection);
    co_await qCoro(&job, &QKeychain::Job::finished);
}

SecureStoreError errorOf(const QKeychain::Job& job, const char* operation, const QString& key) {
    return SecureStoreError(std::string("key store: cannot ") + operation + " \"" +
                            key.toStdString() + "\": " + job.errorString().toStdString());
}

class KeychainSecureStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(const QString& key) override {
        QKeychain::ReadPasswordJob job(kServiceName);
        job.setKey(key);
        co_await run(job);
        if (job.error() == QKeychain::EntryNotFound) co_return std::nullopt;
        if (job.error() != QKeychain::NoError) throw errorOf(job, "read", key);
        co_return job.textData();
    }

    QCoro::Task<void> write(const QString& key, std::optional<QString> value) override {
        if (!value) {
            co_await remove(key);
            co_return;
        }
        QKeychain::WritePasswordJob job(kServiceName);
        job.setKey(key);
        job.setTextData(*value);
        co_await run(job);
        if (job.error() != QKeychain::NoError) throw errorOf(job, "write", key);
    }

    // Tries every key even when one fails, so that as little as possible is
    // left behind, then reports the first failure.
    QCoro::Task<void> eraseAll() override {
        std::exception_ptr firstError;
        for (const char* key : kKnownKeys) {
            try {
                co_await remove(QString::fromLatin1(key));
            } catch (const SecureStoreError&) {
                if (!firstError) firstError = std::current_exception();
            }
        }
        if (firstError) std::rethrow_exception(firstError);
    }

private:
    QCoro::Task<void> remove(const QString& key) {
        QKeychain::DeletePasswordJob job(kServiceName);
        job.setKey(key);
        co_await run(job);
        if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
            throw errorOf(job, "delete", key);
    }
};

}  // namespace

std::shared_ptr<SecureStore> createSecureStore() {
    return std::make_shared<KeychainSecureStore>();
}

}  // namespace pelora::platform
