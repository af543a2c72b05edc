/*
 * Waits for a window's first swapped frame, then on a later turn of the event loop saves the
 * window's contents as a PNG, making the parent directory first. It logs the outcome and quits the
 * application if asked.
 */
#include "app/screenshot.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QTimer>

namespace pelora::app {
namespace {

Q_LOGGING_CATEGORY(lcScreenshot, "pelora.screenshot")

}  // namespace

void saveScreenshotWhenRendered(QQuickWindow* window, const QString& path, bool quit) {
    // The connection handle is shared so the lambda can disconnect itself; the lambda's capture
    // keeps the handle alive.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [=] {
        // Disconnecting at once means only the first swapped frame leads to a capture.
        QObject::disconnect(*connection);
        // Grab outside the frame's own signal: grabWindow renders a frame itself.
        QTimer::singleShot(0, window, [=] {
            // A directory that cannot be made shows up as the failed save below.
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (window->grabWindow().save(path, "PNG")) {
                qCInfo(lcScreenshot) << "saved" << path;
            } else {
                qCWarning(lcScreenshot) << "could not save" << path;
            }
            if (quit) {
                QGuiApplication::quit();
            }
        });
    });
}

}  // namespace pelora::app
