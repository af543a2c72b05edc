// Start-up: one instance per user, the packaged TLS trust, the backdrop
// service, then the main window. Each step finishes before the next starts.
#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include "app/platform_services.h"
#include "app/screenshot.h"
#include "core/qt/qt_event_loop.h"
#include "platform/single_instance.h"
#include "platform/system_theme.h"
#include "platform/trust_store.h"
#include "platform/window_backdrop.h"

namespace {

Q_LOGGING_CATEGORY(lcStartup, "pelora.startup")

using pelora::platform::SingleInstanceGuard;

// Steps 3 to 5; runs on the event loop so that the backdrop service can be
// awaited. Window effects are supported on every system the app is built for
// (Windows and Linux), so the certificate and backdrop steps always run.
QCoro::Task<void> start(QQmlApplicationEngine& engine, SingleInstanceGuard& guard) {
    // Starts reading the accent colour in the background; the theme reads it
    // later. Not awaited: until it arrives the fallback colour holds.
    pelora::platform::systemTheme()->preloadAccentColor();

    // Every HTTPS connection trusts the packaged certificates, on every
    // platform, so that the app trusts the same servers everywhere.
    pelora::platform::loadPackagedCertificates();
    pelora::platform::loadDevelopmentCertificates();

    const auto backdrop = pelora::platform::windowBackdrop();
    try {
        co_await backdrop->initialize();
    } catch (const std::exception& error) {
        qCWarning(lcStartup) << "window backdrop unavailable:" << error.what();
    }

    engine.load(QUrl(QStringLiteral("qrc:/Pelora/App/Main.qml")));
    auto* window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window) {
        qCCritical(lcStartup) << "the main window could not be created";
        QCoreApplication::exit(1);
        co_return;
    }
    // A later start only raises this window; its arguments mean nothing.
    guard.setWindow(window);
    backdrop->setWindow(window);

    const QString screenshot = qEnvironmentVariable("PELORA_SCREENSHOT");
    if (!screenshot.isEmpty()) {
        pelora::app::saveScreenshotWhenRendered(
            window, screenshot, qEnvironmentVariable("PELORA_SCREENSHOT_QUIT") == "1");
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    pelora::app::registerPlatformServices();

    QGuiApplication app(argc, argv);
    pelora::core::QtEventLoop mainLoop;
    pelora::core::setMainLoop(&mainLoop);

    SingleInstanceGuard guard(QStringLiteral("Pelora"));
    if (guard.ensureSingleInstance(QGuiApplication::arguments().mid(1)) ==
        SingleInstanceGuard::Role::Second) {
        return 0;
    }

    QQmlApplicationEngine engine;
    // The engine's windows close when the last one does; the process ends then.
    QTimer::singleShot(0, &app, [&] { start(engine, guard); });
    const int exitCode = QGuiApplication::exec();
    pelora::core::setMainLoop(nullptr);
    return exitCode;
}
