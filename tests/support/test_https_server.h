#pragma once

#include <memory>
#include <string>
#include <thread>

namespace httplib {
class SSLServer;
}

namespace pelora::test {

// A real HTTPS server on 127.0.0.1 with a random free port, served on its own
// thread. Register handlers on server() before start(); the destructor stops
// the server and joins its thread.
//
//   TestHttpsServer https;
//   https.server().Get("/ping", [](const httplib::Request&, httplib::Response& res) {
//       res.set_content("{}", "application/json");
//   });
//   https.start();
//   request(https.baseUrl() + "/ping");
class TestHttpsServer {
public:
    // Which certificate the server presents.
    enum class Identity {
        Trusted,    // signed by the test CA (testCaPemPath())
        Untrusted,  // signed by the unrelated CA (untrustedCaPemPath())
    };

    explicit TestHttpsServer(Identity identity = Identity::Trusted);
    ~TestHttpsServer();
    TestHttpsServer(const TestHttpsServer&) = delete;
    TestHttpsServer& operator=(const TestHttpsServer&) = delete;

    // The underlying cpp-httplib server, to register handlers before start().
    httplib::SSLServer& server();

    // Binds 127.0.0.1 on a free port and serves on a thread; returns once the
    // server accepts connections. Throws std::runtime_error if it cannot bind.
    void start();
    // Stops serving and joins the thread; idempotent.
    void stop();

    int port() const;
    // "https://localhost:<port>" (the certificate names localhost).
    std::string baseUrl() const;

private:
    std::unique_ptr<httplib::SSLServer> _server;
    std::thread _thread;
    int _port = 0;
};

}  // namespace pelora::test
