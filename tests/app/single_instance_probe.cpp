// A minimal app around the single-instance guard, for the two-process tests.
// It reports on stdout, one line each:
//   "role first" | "role second" | "role unguarded"
//   "args <JSON array>"       for every list a later start handed over
//   "window minimized|restored" the window's state at start and after each raise
// A first (or unguarded) instance shows a minimised window and runs until killed.
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "platform/single_instance.h"

namespace {

void report(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    using pelora::platform::SingleInstanceGuard;
    SingleInstanceGuard guard(QStringLiteral("Pelora"));
    switch (guard.ensureSingleInstance(app.arguments().mid(1))) {
        case SingleInstanceGuard::Role::Second:
            report("role second");
            return 0;
        case SingleInstanceGuard::Role::Unguarded:
            report("role unguarded");
            break;
        case SingleInstanceGuard::Role::First:
            report("role first");
            break;
    }

    QWindow window;
    window.resize(200, 100);
    window.showMinimized();
    guard.setWindow(&window);
    const auto reportWindow = [&window] {
        report(window.windowStates() & Qt::WindowMinimized ? "window minimized"
                                                           : "window restored");
    };
    reportWindow();
    guard.setSecondStartHandler([&window, reportWindow](const QStringList& arguments) {
        report("args " +
               QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact));
        // The guard raises the window after the handler returns.
        QTimer::singleShot(0, &window, reportWindow);
    });
    return app.exec();
}
