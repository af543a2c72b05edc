#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <optional>

#include "platform/change_handlers.h"
#include "platform/system_theme.h"

namespace pelora::platform {

// Follows the desktop portal's appearance settings ("accent-color",
// "color-scheme" of "org.freedesktop.appearance") on the given bus, and their
// changes. Where the portal does not answer a setting, the application
// palette's highlight colour and brightness stand in. The portal reports no
// shades, so every shade is the accent colour.
class PortalSystemTheme final : public QObject, public SystemTheme {
    Q_OBJECT
public:
    explicit PortalSystemTheme(QDBusConnection bus);

    void preloadAccentColor() override;
    AccentShades accentShades() const override { return _shades; }
    bool isDark() const override { return _dark; }
    core::Subscription onChanged(std::function<void()> handler) override {
        return _handlers.add(std::move(handler));
    }

private slots:
    // SettingChanged(namespace, key, value). Taken as the whole message: QtDBus
    // does not connect a signal with a variant argument to a typed slot.
    void onSettingChanged(const QDBusMessage& signal);

private:
    void readSetting(const QString& key);
    // Takes a portal value (none when the portal has none) and publishes the result.
    void takeAccent(std::optional<Argb> accent);
    void takeColorScheme(std::optional<bool> dark);
    void publish(AccentShades shades, bool dark);

    QDBusConnection _bus;
    bool _started = false;
    AccentShades _shades;
    bool _dark = false;
    ChangeHandlers _handlers;
};

}  // namespace pelora::platform
