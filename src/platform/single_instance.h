#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QLocalServer;
class QLocalSocket;
class QWindow;

namespace pelora::platform {

// Makes sure that one instance of the app runs per user. The first instance
// listens on a local socket (a named pipe on Windows) named "Pelora", reachable
// by the same user only; a later start connects to it, writes its arguments as
// a JSON array of strings in UTF-8 (exactly those bytes; the message ends when
// the writer closes) and ends. The first instance hands each received list to
// the second-start handler and raises its main window. Main thread only; the
// socket is read on the Qt event loop without blocking it.
class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    enum class Role {
        First,      // this process is the instance; it listens for later starts
        Second,     // another instance ran; the arguments were handed to it
        Unguarded,  // the socket could neither be reached nor created: run without the guard
    };

    // Messages above this size are dropped and their connection closed.
    static constexpr qsizetype kMaxMessageBytes = 64 * 1024;

    // `name` is the instance name ("Pelora"); tests pass their own.
    explicit SingleInstanceGuard(QString name, QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // Connects to a running instance and hands it `arguments` (Second), or
    // starts listening (First), replacing a socket left behind by an instance
    // that crashed. Call once, after the QGuiApplication exists.
    Role ensureSingleInstance(const QStringList& arguments);

    // Runs for each list of arguments a later start sent, before the window is raised.
    void setSecondStartHandler(std::function<void(const QStringList&)> handler);
    // The window to bring to the front, restore and focus on a later start.
    void setWindow(QWindow* window);

    // The socket path (Linux) or pipe name (Windows) used for `name`.
    static QString serverName(const QString& name);
    // A lock file, private to the user, that serialises the check of starts
    // racing each other.
    static QString startLockPath(const QString& name);

private:
    bool sendArguments(const QStringList& arguments);
    bool listen();
    void acceptConnections();
    void deliver(const QByteArray& message);
    void raiseWindow();

    QString _serverName;
    QString _startLockPath;
    QLocalServer* _server = nullptr;
    std::function<void(const QStringList&)> _handler;
    QPointer<QWindow> _window;
};

}  // namespace pelora::platform
