/*
 * Keeps preferences in a string map that tests can seed and inspect directly, with booleans stored
 * as the text "true" or "false". Each of the four calls first checks `failWith` and throws from
 * inside the task before touching the map, so a failing set leaves `values` unchanged.
 */
#pragma once

#include <map>
#include <optional>

#include "platform/preferences.h"

namespace pelora::test {

// In-memory preferences. Set `failWith` to make every following call throw
// that PreferencesError (for the failure paths of callers).
class FakePreferences : public platform::Preferences {
public:
    std::map<QString, QString> values;
    std::optional<platform::PreferencesError> failWith;

    QCoro::Task<std::optional<QString>> getString(const QString& key) override {
        throwIfFailing();
        auto it = values.find(key);
        co_return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    QCoro::Task<void> setString(const QString& key, const QString& value) override {
        throwIfFailing();
        values[key] = value;
        co_return;
    }
    QCoro::Task<std::optional<bool>> getBool(const QString& key) override {
        throwIfFailing();
        auto it = values.find(key);
        if (it == values.end()) co_return std::nullopt;
        // Only the exact texts "true" and "false" read as booleans. Any other stored text, such as
        // "1" written through setString, reads back as no value, the same as a missing key.
        if (it->second == QLatin1String("true")) co_return true;
        if (it->second == QLatin1String("false")) co_return false;
        co_return std::nullopt;
    }
    QCoro::Task<void> setBool(const QString& key, bool value) override {
        throwIfFailing();
        values[key] = value ? QStringLiteral("true") : QStringLiteral("false");
        co_return;
    }

private:
    // Throws a copy of the stored error on each call until the test clears `failWith`.
    void throwIfFailing() const {
        if (failWith) throw *failWith;
    }
};

}  // namespace pelora::test
