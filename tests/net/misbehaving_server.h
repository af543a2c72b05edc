#pragma once

#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <vector>

namespace pelora::test {

// A local server on the test's own event loop that breaks the rules on
// purpose, for the client's time-outs and broken connections.
class MisbehavingServer {
public:
    enum class Behaviour {
        NoHandshake,        // accepts TCP but never answers the TLS handshake
        Silent,             // completes TLS, reads the request, never answers
        CloseAfterRequest,  // completes TLS, reads the request, drops the connection
    };

    explicit MisbehavingServer(Behaviour behaviour);
    QString baseUrl() const;

private:
    Behaviour _behaviour;
    std::unique_ptr<QTcpServer> _server;
    std::vector<QTcpSocket*> _held;
};

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort();

}  // namespace pelora::test
