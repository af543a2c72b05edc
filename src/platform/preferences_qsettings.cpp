#include <QSettings>

#include "pelora/product_settings.h"
#include "platform/preferences.h"

namespace pelora::platform {
namespace {

// QSettings in the user scope: an INI file in the user's configuration
// directory on Linux, the user's registry hive on Windows. Writes are synced
// at once so that a failed write is reported to the caller instead of being
// lost at exit. Each operation uses a QSettings object of its own (they share
// Qt's per-file cache) because an object's error status never clears.
class QSettingsPreferences final : public Preferences {
public:
    QCoro::Task<std::optional<QString>> getString(const QString& key) override {
        co_return readString(key);
    }

    QCoro::Task<void> setString(const QString& key, const QString& value) override {
        write(key, value);
        co_return;
    }

    QCoro::Task<std::optional<bool>> getBool(const QString& key) override {
        const auto text = readString(key);
        if (text == QLatin1String("true")) co_return true;
        if (text == QLatin1String("false")) co_return false;
        co_return std::nullopt;
    }

    QCoro::Task<void> setBool(const QString& key, bool value) override {
        write(key, value ? QStringLiteral("true") : QStringLiteral("false"));
        co_return;
    }

private:
    std::optional<QString> readString(const QString& key) {
        const QVariant value =
            QSettings(QSettings::NativeFormat, QSettings::UserScope, organization(), application())
                .value(key);
        if (!value.isValid()) return std::nullopt;
        return value.toString();
    }

    void write(const QString& key, const QString& value) {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organization(),
                           application());
        settings.setValue(key, value);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            throw PreferencesError("could not write the preference \"" + key.toStdString() +
                                   "\" to " + settings.fileName().toStdString());
    }

    static QString organization() { return QString::fromUtf8(product::kCopyrightHolder); }
    static QString application() { return QString::fromUtf8(product::kApplicationName); }
};

}  // namespace

std::shared_ptr<Preferences> createPreferences() {
    return std::make_shared<QSettingsPreferences>();
}

}  // namespace pelora::platform
