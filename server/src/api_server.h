#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "account_service.h"
#include "service_config.h"

namespace httplib {
class SSLServer;
struct Request;
struct Response;
}  // namespace httplib

namespace pelora::account_service {

class ServerStartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The HTTPS face of AccountService: routes, answer envelopes, request log.
// The log gets method, path without query, status and duration, never
// parameters or headers, so passwords and tokens stay out of it.
class ApiServer {
public:
    using LogSink = std::function<void(const std::string& line)>;

    ApiServer(const ServiceConfig& config, AccountService& service,
              const std::filesystem::path& certFile, const std::filesystem::path& keyFile,
              LogSink log);
    ~ApiServer();
    ApiServer(const ApiServer&) = delete;
    ApiServer& operator=(const ApiServer&) = delete;

    // Binds the listening socket; port 0 picks a free one. Returns the port.
    int bind(const std::string& host, int port);
    // Serves on the calling thread until stop().
    void run();
    // Serves on a thread of its own until stop() or destruction.
    void start();
    void stop();

private:
    void addRoutes();
    void handleLogin(const httplib::Request& request, httplib::Response& response);
    void handleRegister(const httplib::Request& request, httplib::Response& response);
    void handleResetMail(const httplib::Request& request, httplib::Response& response);
    void handleRefresh(const httplib::Request& request, httplib::Response& response);
    void handleWarranty(const httplib::Request& request, httplib::Response& response);
    void handleAppcast(const httplib::Request& request, httplib::Response& response);

    const ServiceConfig& _config;
    AccountService& _service;
    LogSink _log;
    std::unique_ptr<httplib::SSLServer> _server;
    std::thread _thread;
};

}  // namespace pelora::account_service
