#include "platform/single_instance.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QWindow>

namespace pelora::platform {
namespace {

Q_LOGGING_CATEGORY(lcSingleInstance, "pelora.singleinstance")

// Bounds for the start-up exchange with a running instance. A running
// instance answers a local connection at once; these only keep a start from
// hanging on a wedged one.
constexpr int kConnectTimeoutMs = 1000;
constexpr int kWriteTimeoutMs = 1000;
constexpr int kStartLockTimeoutMs = 5000;

// Collects one message: everything a peer writes until it closes. A message
// that grows beyond the limit is dropped and its connection closed. Owned by
// its socket, which deletes itself once the peer is gone.
class MessageReader : public QObject {
public:
    MessageReader(QLocalSocket* socket, std::function<void(const QByteArray&)> onMessage)
        : QObject(socket), _socket(socket), _onMessage(std::move(onMessage)) {
        connect(socket, &QLocalSocket::readyRead, this, &MessageReader::read);
        connect(socket, &QLocalSocket::disconnected, this, &MessageReader::finish);
        read();
    }

private:
    void read() {
        if (_dropped) {
            return;
        }
        _message += _socket->readAll();
        if (_message.size() > SingleInstanceGuard::kMaxMessageBytes) {
            qCWarning(lcSingleInstance)
                << "dropping a message above" << SingleInstanceGuard::kMaxMessageBytes << "bytes";
            _dropped = true;
            _message.clear();
            _socket->abort();
        }
    }

    void finish() {
        read();
        if (!_dropped) {
            _dropped = true;  // deliver once, even if the socket reports twice
            _onMessage(_message);
        }
        _socket->deleteLater();
    }

    QLocalSocket* _socket;
    std::function<void(const QByteArray&)> _onMessage;
    QByteArray _message;
    bool _dropped = false;
};

}  // namespace

SingleInstanceGuard::SingleInstanceGuard(QString name, QObject* parent)
    : QObject(parent), _serverName(serverName(name)), _startLockPath(startLockPath(name)) {}

SingleInstanceGuard::~SingleInstanceGuard() = default;

SingleInstanceGuard::Role SingleInstanceGuard::ensureSingleInstance(const QStringList& arguments) {
    // Held from the check to the listen, so that two starts at the same moment
    // cannot both find no instance, nor one take the other's socket for a
    // crashed instance's and remove it. A lock that cannot be had (a start
    // that hangs, an unwritable directory) does not stop this start.
    QLockFile lock(_startLockPath);
    if (!lock.tryLock(kStartLockTimeoutMs)) {
        qCWarning(lcSingleInstance) << "going on without the start lock" << _startLockPath;
    }
    if (sendArguments(arguments)) {
        return Role::Second;
    }
    if (listen()) {
        return Role::First;
    }
    qCWarning(lcSingleInstance) << "cannot reach or create" << _serverName
                                << "- running without the single-instance guard";
    return Role::Unguarded;
}

void SingleInstanceGuard::setSecondStartHandler(std::function<void(const QStringList&)> handler) {
    _handler = std::move(handler);
}

void SingleInstanceGuard::setWindow(QWindow* window) {
    _window = window;
}

bool SingleInstanceGuard::sendArguments(const QStringList& arguments) {
    QLocalSocket socket;
    socket.connectToServer(_serverName, QIODevice::WriteOnly);
    if (!socket.waitForConnected(kConnectTimeoutMs)) {
        return false;
    }
    // Once connected another instance runs, so this start ends whatever
    // happens to the message.
    socket.write(
        QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact));
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kWriteTimeoutMs)) {
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(kWriteTimeoutMs);
    }
    return true;
}

bool SingleInstanceGuard::listen() {
    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    bool listening = _server->listen(_serverName);
    if (!listening && _server->serverError() == QAbstractSocket::AddressInUseError) {
        // Nobody answered on the name a moment ago, and no other start is
        // between its check and its listen, so what is left there is the
        // socket of an instance that crashed.
        QLocalServer::removeServer(_serverName);
        listening = _server->listen(_serverName);
    }
    if (!listening) {
        qCWarning(lcSingleInstance)
            << "listen on" << _serverName << "failed:" << _server->errorString();
        delete _server;
        _server = nullptr;
        return false;
    }
    connect(_server, &QLocalServer::newConnection, this, &SingleInstanceGuard::acceptConnections);
    return true;
}

void SingleInstanceGuard::acceptConnections() {
    while (QLocalSocket* socket = _server->nextPendingConnection()) {
        socket->setParent(this);
        new MessageReader(socket, [this](const QByteArray& message) { deliver(message); });
    }
}

void SingleInstanceGuard::deliver(const QByteArray& message) {
    const QJsonDocument document = QJsonDocument::fromJson(message);
    if (!document.isArray()) {
        return;
    }
    QStringList arguments;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString()) {
            return;  // not an argument list
        }
        arguments.append(value.toString());
    }
    if (_handler) {
        _handler(arguments);
    }
    raiseWindow();
}

void SingleInstanceGuard::raiseWindow() {
    if (!_window) {
        return;
    }
    if (_window->windowStates() & Qt::WindowMinimized) {
        _window->setWindowStates(_window->windowStates() & ~Qt::WindowMinimized);
    }
    _window->show();
    _window->raise();
    _window->requestActivate();
}

}  // namespace pelora::platform
