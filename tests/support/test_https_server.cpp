#include "support/test_https_server.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>

#include "support/test_tls.h"

namespace pelora::test {

TestHttpsServer::TestHttpsServer(Identity identity) {
    const bool trusted = identity == Identity::Trusted;
    const std::string cert = trusted ? serverCertPemPath() : untrustedServerCertPemPath();
    const std::string key = trusted ? serverKeyPemPath() : untrustedServerKeyPemPath();
    _server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    if (!_server->is_valid()) {
        throw std::runtime_error("TestHttpsServer: cannot load " + cert + " / " + key);
    }
}

TestHttpsServer::~TestHttpsServer() {
    stop();
}

httplib::SSLServer& TestHttpsServer::server() {
    return *_server;
}

void TestHttpsServer::start() {
    if (_thread.joinable()) {
        throw std::runtime_error("TestHttpsServer: already started");
    }
    // bind_to_any_port binds and listens, so connections made after this
    // returns wait in the backlog until the thread accepts them.
    _port = _server->bind_to_any_port("127.0.0.1");
    if (_port <= 0) {
        throw std::runtime_error("TestHttpsServer: cannot bind 127.0.0.1");
    }
    _thread = std::thread([server = _server.get()] { server->listen_after_bind(); });
    // stop() only takes effect once the accept loop runs; wait for it so that a
    // test that stops right away cannot leave the thread serving forever.
    while (!_server->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TestHttpsServer::stop() {
    if (!_thread.joinable()) {
        return;
    }
    _server->stop();
    _thread.join();
}

int TestHttpsServer::port() const {
    return _port;
}

std::string TestHttpsServer::baseUrl() const {
    return "https://localhost:" + std::to_string(_port);
}

}  // namespace pelora::test
