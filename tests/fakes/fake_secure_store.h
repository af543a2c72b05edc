#pragma once

#include <map>
#include <optional>
#include <vector>

#include "platform/secure_store.h"

namespace pelora::test {

// In-memory key store with a log of every call ("read authorization",
// "write email", "delete uid", "eraseAll"). Set `failWith` to make every
// following call throw that SecureStoreError; the call is still logged.
class FakeSecureStore : public platform::SecureStore {
public:
    std::map<QString, QString> entries;
    std::vector<QString> calls;
    std::optional<platform::SecureStoreError> failWith;

    QCoro::Task<std::optional<QString>> read(const QString& key) override {
        calls.push_back(QStringLiteral("read ") + key);
        throwIfFailing();
        auto it = entries.find(key);
        co_return it == entries.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    QCoro::Task<void> write(const QString& key, std::optional<QString> value) override {
        calls.push_back((value ? QStringLiteral("write ") : QStringLiteral("delete ")) + key);
        throwIfFailing();
        if (value)
            entries[key] = *value;
        else
            entries.erase(key);
        co_return;
    }
    QCoro::Task<void> eraseAll() override {
        calls.push_back(QStringLiteral("eraseAll"));
        throwIfFailing();
        for (const char* key : kKnownKeys) entries.erase(QString::fromLatin1(key));
        co_return;
    }

private:
    void throwIfFailing() const {
        if (failWith) throw *failWith;
    }
};

}  // namespace pelora::test
