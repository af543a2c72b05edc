/*
 * Builds local servers that misbehave on purpose. In NoHandshake mode a plain TCP server accepts
 * connections and holds them without reading. The other modes use a TLS server with the test
 * certificate and key; each accepted socket reads and discards the request, and CloseAfterRequest
 * then aborts the connection. Accepted sockets are kept in _held, and Qt makes them children of
 * the server, so they are deleted with it. The server listens on localhost, and baseUrl reports
 * the chosen port.
 */
#include "net/misbehaving_server.h"

#include <QFile>
#include <QSslKey>

#include "support/test_tls.h"

namespace pelora::test {

MisbehavingServer::MisbehavingServer(Behaviour behaviour) : _behaviour(behaviour) {
    if (behaviour == Behaviour::NoHandshake) {
        _server = std::make_unique<QTcpServer>();
        // The server is the connection context, so the lambda is disconnected when the server is
        // destroyed.
        QObject::connect(_server.get(), &QTcpServer::pendingConnectionAvailable, _server.get(),
                         [this] {
                             // Drains every pending connection, since one signal can stand for
                             // several.
                             while (auto* socket = _server->nextPendingConnection())
                                 _held.push_back(socket);
                         });
    } else {
        auto ssl = std::make_unique<QSslServer>();
        // Starts from the default configuration and adds only the test certificate and key.
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        QFile cert(QString::fromStdString(serverCertPemPath()));
        QFile key(QString::fromStdString(serverKeyPemPath()));
        cert.open(QIODevice::ReadOnly);
        key.open(QIODevice::ReadOnly);
        config.setLocalCertificate(QSslCertificate(cert.readAll()));
        // The key is read as an elliptic-curve key, so the test key file must be one.
        config.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
        ssl->setSslConfiguration(config);
        // The lambda uses _server, which is assigned below before listen is called, so no
        // connection can arrive while it is still empty.
        QObject::connect(ssl.get(), &QTcpServer::pendingConnectionAvailable, ssl.get(), [this] {
            while (auto* socket = _server->nextPendingConnection()) {
                _held.push_back(socket);
                QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket] {
                    // Reading and discarding the request leaves a Silent server never answering.
                    socket->readAll();
                    // abort drops the connection at once, without a TLS close.
                    if (_behaviour == Behaviour::CloseAfterRequest) socket->abort();
                });
            }
        });
        _server = std::move(ssl);
    }
    // No port is given, so the system picks a free one; serverPort reports it later.
    _server->listen(QHostAddress::LocalHost);
}

QString MisbehavingServer::baseUrl() const {
    return QStringLiteral("https://localhost:%1").arg(_server->serverPort());
}

// Binds to get a port the system considers free, then closes it, so nothing listens there once
// this returns.
quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace pelora::test
