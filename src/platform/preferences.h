#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

namespace pelora::platform {

// The preferences store could not be written (or read back).
class PreferencesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The user's choices ("theme_mode", "language", ...), kept in the user's
// configuration. A key that was never written reads as none.
class Preferences {
public:
    virtual ~Preferences() = default;

    virtual QCoro::Task<std::optional<QString>> getString(const QString& key) = 0;
    // Completes once the value is on disk; throws PreferencesError otherwise.
    virtual QCoro::Task<void> setString(const QString& key, const QString& value) = 0;
    // A stored text other than "true" or "false" reads as none.
    virtual QCoro::Task<std::optional<bool>> getBool(const QString& key) = 0;
    virtual QCoro::Task<void> setBool(const QString& key, bool value) = 0;
};

std::shared_ptr<Preferences> createPreferences();

}  // namespace pelora::platform
