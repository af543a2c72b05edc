/*
 * Follows the desktop portal's appearance settings over D-Bus and turns them into accent shades
 * and a dark flag. The first preloadAccentColor subscribes to SettingChanged and starts two
 * asynchronous Read calls. Each reply or signal passes through unwrap and then accentFrom or
 * darkFrom, and reaches takeAccent or takeColorScheme, which fill a missing value from the
 * application palette. Both hand the full pair to publish, which stores it and notifies the
 * handlers only when something differs. With no connected bus, both palette values are taken at
 * once and nothing is read later.
 */
#include "platform/system_theme_linux.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPalette>
#include <cmath>

namespace pelora::platform {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kAccentColorKey = QStringLiteral("accent-color");
const QString kColorSchemeKey = QStringLiteral("color-scheme");

// Read() of older portals wraps the value in one more variant.
QVariant unwrap(QVariant value) {
    // Each pass peels one variant layer, so a doubly wrapped value from an older portal ends up
    // the same as a singly wrapped one. The type check stops at any value that is not itself a
    // QDBusVariant.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// "accent-color" is (ddd) with components in 0..1; a component outside that
// range means the user has chosen none.
std::optional<Argb> accentFrom(const QVariant& value) {
    // The struct arrives as a QDBusArgument that still has to be demarshalled. Any other type
    // gives no colour, including the empty QVariant of a failed read.
    if (value.userType() != qMetaTypeId<QDBusArgument>()) return std::nullopt;
    const auto arg = value.value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String("(ddd)")) return std::nullopt;
    double rgb[3] = {};
    arg.beginStructure();
    arg >> rgb[0] >> rgb[1] >> rgb[2];
    arg.endStructure();
    Argb color = 0xFF000000;
    for (int i = 0; i < 3; ++i) {
        // The negated test rejects NaN as well as values out of range. For example, (1.0, 0.5,
        // 0.0) becomes 0xFF for red at shift 16, lround(127.5) = 0x80 for green at shift 8, and
        // 0x00 for blue, giving 0xFFFF8000.
        if (!(rgb[i] >= 0.0 && rgb[i] <= 1.0)) return std::nullopt;
        color |= static_cast<Argb>(std::lround(rgb[i] * 255.0)) << (16 - 8 * i);
    }
    return color;
}

// "color-scheme": 1 prefers dark, 2 prefers light, 0 states no preference.
std::optional<bool> darkFrom(const QVariant& value) {
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    // 0 and any unknown number give no value, so the palette decides.
    if (!ok || (scheme != 1 && scheme != 2)) return std::nullopt;
    return scheme == 1;
}

bool hasGuiApplication() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

Argb paletteAccent() {
    if (!hasGuiApplication()) return kFallbackAccentColor;
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight).rgb();
}

bool paletteIsDark() {
    if (!hasGuiApplication()) return false;
    const QPalette palette = QGuiApplication::palette();
    // A window background lighter than its text counts as light; a darker one counts as dark.
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

}  // namespace

PortalSystemTheme::PortalSystemTheme(QDBusConnection bus) : _bus(std::move(bus)) {}

void PortalSystemTheme::preloadAccentColor() {
    if (_started) return;
    _started = true;
    // Both settings fall back to the palette right away, so a session without a bus still
    // publishes palette-based values once.
    if (!_bus.isConnected()) {
        takeAccent(std::nullopt);
        takeColorScheme(std::nullopt);
        return;
    }
    // A string-based connect is used because the slot takes the whole QDBusMessage, not typed
    // arguments.
    _bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"),
                 this, SLOT(onSettingChanged(QDBusMessage)));
    readSetting(kAccentColorKey);
    readSetting(kColorSchemeKey);
}

void PortalSystemTheme::readSetting(const QString& key) {
    auto message = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface,
                                                  QStringLiteral("Read"));
    message << kAppearance << key;
    auto* watcher = new QDBusPendingCallWatcher(_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, key](QDBusPendingCallWatcher* call) {
                // The watcher is deleted later rather than here because it is still emitting
                // finished.
                call->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *call;
                // A failed read becomes an empty QVariant, which both parsers reject, so the
                // palette fallback applies.
                const QVariant value = reply.isError() ? QVariant() : unwrap(reply.argumentAt(0));
                if (key == kAccentColorKey)
                    takeAccent(accentFrom(value));
                else
                    takeColorScheme(darkFrom(value));
            });
}

void PortalSystemTheme::onSettingChanged(const QDBusMessage& signal) {
    const QList<QVariant> args = signal.arguments();
    // Signals for other namespaces are ignored, and so are keys other than the two handled below.
    if (args.size() != 3 || args[0].toString() != kAppearance) return;
    const QString key = args[1].toString();
    if (key == kAccentColorKey)
        takeAccent(accentFrom(unwrap(args[2])));
    else if (key == kColorSchemeKey)
        takeColorScheme(darkFrom(unwrap(args[2])));
}

void PortalSystemTheme::takeAccent(std::optional<Argb> accent) {
    // Only the shades change here; the current dark flag goes through unchanged, just as
    // takeColorScheme keeps the current shades.
    publish(AccentShades::uniform(accent.value_or(paletteAccent())), _dark);
}

void PortalSystemTheme::takeColorScheme(std::optional<bool> dark) {
    publish(_shades, dark.value_or(paletteIsDark()));
}

void PortalSystemTheme::publish(AccentShades shades, bool dark) {
    if (shades == _shades && dark == _dark) return;
    _shades = shades;
    _dark = dark;
    _handlers.notify();
}

std::shared_ptr<SystemTheme> createSystemTheme() {
    return std::make_shared<PortalSystemTheme>(QDBusConnection::sessionBus());
}

}  // namespace pelora::platform
