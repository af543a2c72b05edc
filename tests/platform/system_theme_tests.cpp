/*
 * Runs the Linux portal-backed system theme against a fake desktop portal served on a private
 * D-Bus daemon. The fixture opens two separate connections to that bus, one serving the fake
 * Settings object and one handed to PortalSystemTheme, so replies and SettingChanged signals pass
 * through the daemon as they would between processes. Each test fills the fake's values, registers
 * it, calls preloadAccentColor and then spins the Qt event loop with waitUntil until the theme
 * reports the expected state. The portal is unregistered at the end of each loop pass so the next
 * pass can register it again.
 */
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPalette>
#include <functional>
#include <map>
#include <optional>

#include "platform/system_theme_linux.h"
#include "private_bus.h"

namespace pelora::test {

// The appearance part of the desktop portal's Settings interface, served on
// the test's private bus.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Read answers NotFound for any key absent here, so an empty map stands for a portal that
    // knows no appearance settings.
    std::map<QString, QVariant> values;  // by key of "org.freedesktop.appearance"
    bool wrapTwice = false;              // older portals wrap Read's value in one more variant

    // Packs three doubles into one D-Bus structure, the shape the accent-color setting takes; the
    // theme reads (0.2, 0.4, 0.6) as 0xFF336699, since 0.2×255 = 51 = 0x33, 0.4×255 = 102 = 0x66
    // and 0.6×255 = 153 = 0x99.
    static QVariant rgb(double r, double g, double b) {
        QDBusArgument arg;
        arg.beginStructure();
        arg << r << g << b;
        arg.endStructure();
        return QVariant::fromValue(arg);
    }

    // Broadcasts SettingChanged from the portal's object path on the given connection; the value
    // is wrapped in a QDBusVariant so it travels as a D-Bus variant, and the client sees it only
    // once it processes events.
    void change(QDBusConnection& bus, const QString& nameSpace, const QString& key,
                QVariant value) {
        auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                 QStringLiteral("org.freedesktop.portal.Settings"),
                                                 QStringLiteral("SettingChanged"));
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        bus.send(signal);
    }

public slots:
    // After sendErrorReply the caller receives the error and the empty variant returned here is
    // discarded; a wrong namespace and an unknown key both take this path.
    QDBusVariant Read(const QString& nameSpace, const QString& key) {
        const auto it = values.find(key);
        if (nameSpace != QLatin1String("org.freedesktop.appearance") || it == values.end()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        // With wrapTwice the reply is a variant holding another variant, so the theme has to
        // unwrap both layers to reach the value.
        if (wrapTwice) return QDBusVariant(QVariant::fromValue(QDBusVariant(it->second)));
        return QDBusVariant(it->second);
    }
};

}  // namespace pelora::test

namespace pelora::platform {
namespace {

// Pumps Qt events in slices of up to 50 ms for at most 10 seconds; the condition is checked once
// more after the loop, so a state reached in the final slice still counts.
bool waitUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

// The palette's highlight colour is what the theme is expected to fall back to when the portal
// gives no accent.
Argb paletteHighlight() {
    return QGuiApplication::palette().color(QPalette::Highlight).rgb();
}

class PortalSystemThemeTest : public ::testing::Test {
protected:
    // Two named connections keep the fake portal and the theme on separate bus peers, so the
    // theme's calls and signal matches go through the daemon.
    void SetUp() override {
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
        portalBus = QDBusConnection::connectToBus(bus.address(), QStringLiteral("portal"));
        clientBus = QDBusConnection::connectToBus(bus.address(), QStringLiteral("client"));
        ASSERT_TRUE(portalBus.isConnected() && clientBus.isConnected());
    }
    // connectToBus hands back the existing connection for a name still in use, so both names are
    // dropped here before the next test connects again.
    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }
    // Registering the same path twice fails, so callers must unregister both path and service name
    // before calling this again on the same connection.
    void servePortal() {
        ASSERT_TRUE(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                             &portal, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    test::PrivateBus bus;
    test::FakePortal portal;
    // QDBusConnection has no default constructor; an empty name gives an unconnected placeholder
    // until SetUp assigns the real connections.
    QDBusConnection portalBus{QString()};
    QDBusConnection clientBus{QString()};
};

TEST_F(PortalSystemThemeTest, ReadsAccentAndSchemeAndFollowsChanges) {
    // The same scenario runs once with plain and once with double-wrapped Read replies.
    for (const bool wrapTwice : {false, true}) {
        SCOPED_TRACE(wrapTwice ? "value wrapped twice" : "value wrapped once");
        portal.wrapTwice = wrapTwice;
        portal.values = {{QStringLiteral("accent-color"), test::FakePortal::rgb(0.2, 0.4, 0.6)},
                         {QStringLiteral("color-scheme"), QVariant::fromValue(uint(1))}};
        servePortal();

        PortalSystemTheme theme(clientBus);
        int changes = 0;
        auto subscription = theme.onChanged([&] { ++changes; });
        // Before preloadAccentColor the theme reports the fallback accent and a light scheme
        // without having asked the bus.
        EXPECT_EQ(theme.accentShades(), AccentShades::uniform(kFallbackAccentColor));
        EXPECT_FALSE(theme.isDark());

        // The reads are asynchronous, so the wait covers both the scheme (1 is expected to mean
        // dark) and the accent 0xFF336699.
        theme.preloadAccentColor();
        ASSERT_TRUE(
            waitUntil([&] { return theme.isDark() && theme.accentShades().normal == 0xFF336699; }));
        EXPECT_EQ(theme.accentShades(), AccentShades::uniform(0xFF336699));

        // The preload produced at least one notification; each later setting change must add
        // exactly one.
        const int before = changes;
        EXPECT_GE(before, 1);
        // A color-scheme of 2 is expected to turn isDark off.
        portal.change(portalBus, QStringLiteral("org.freedesktop.appearance"),
                      QStringLiteral("color-scheme"), QVariant::fromValue(uint(2)));
        ASSERT_TRUE(waitUntil([&] { return !theme.isDark(); }));
        EXPECT_EQ(changes, before + 1);

        // A pure red accent yields uniform shades, so darkest equals normal.
        portal.change(portalBus, QStringLiteral("org.freedesktop.appearance"),
                      QStringLiteral("accent-color"), test::FakePortal::rgb(1.0, 0.0, 0.0));
        ASSERT_TRUE(waitUntil([&] { return theme.accentShades().normal == 0xFFFF0000; }));
        EXPECT_EQ(theme.accentShades().darkest, 0xFFFF0000u);

        // Freeing path and name lets the next pass register the fake again.
        portalBus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        portalBus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    }
}

TEST_F(PortalSystemThemeTest, FallsBackToThePaletteWhereThePortalHasNoAnswer) {
    // Each case is a way for the portal to give no usable answer: absent from the bus, NotFound
    // replies, or values meaning no accent chosen and no scheme preference.
    struct Case {
        const char* name;
        bool portalRuns;
        std::map<QString, QVariant> values;
    };
    const Case cases[] = {
        {"no portal on the bus", false, {}},
        {"settings not found", true, {}},
        {"no accent chosen, no scheme preference",
         true,
         {{QStringLiteral("accent-color"), test::FakePortal::rgb(-1, -1, -1)},
          {QStringLiteral("color-scheme"), QVariant::fromValue(uint(0))}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        portal.values = c.values;
        if (c.portalRuns) servePortal();

        PortalSystemTheme theme(clientBus);
        bool changed = false;
        auto subscription = theme.onChanged([&] { changed = true; });
        theme.preloadAccentColor();
        // onChanged is expected to fire once the theme settles on the fallback, whether the call
        // failed or the values said there was no preference.
        ASSERT_TRUE(waitUntil([&] { return changed; }));
        EXPECT_EQ(theme.accentShades(), AccentShades::uniform(paletteHighlight()));

        if (c.portalRuns) {
            portalBus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
            portalBus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        }
    }
}

// With a connection that never connected, preloadAccentColor settles on the palette at once; no
// events are processed before the check.
TEST(PortalSystemTheme, WithoutABusThePaletteIsUsedAtOnce) {
    PortalSystemTheme theme{QDBusConnection(QStringLiteral("not connected"))};
    theme.preloadAccentColor();
    EXPECT_EQ(theme.accentShades(), AccentShades::uniform(paletteHighlight()));
}

}  // namespace
}  // namespace pelora::platform

#include "system_theme_tests.moc"
