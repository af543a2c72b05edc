#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "account_service.h"
#include "account_store.h"
#include "api_server.h"
#include "clock.h"
#include "dev_certificates.h"
#include "manual_clock.h"
#include "service_config.h"

namespace pelora::account_service::testing {

// A fresh directory under the system temp folder, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
};

struct Answer {
    int status = 0;
    nlohmann::json body;  // the decoded envelope (null when the body is not JSON)
    httplib::Headers headers;
    std::string contentType;

    std::int64_t code() const { return body.at("code").get<std::int64_t>(); }
    std::string header(const std::string& name) const;
};

// The real service over real HTTPS on a free loopback port, with a data
// directory and development certificates of its own, a hand-driven clock and
// cheap password hashing. Clients trust only the development CA and check the
// server's name.
class ServiceFixture {
public:
    explicit ServiceFixture(ServiceConfig config = defaultConfig());
    ~ServiceFixture();

    static ServiceConfig defaultConfig();

    void start();
    void stop();
    void restart() {
        stop();
        start();
    }

    std::unique_ptr<httplib::SSLClient> client() const;
    Answer post(const std::string& pathAndQuery, const httplib::Headers& headers = {}) const;
    Answer get(const std::string& pathAndQuery, const httplib::Headers& headers = {}) const;

    // Registers over the API and signs in; returns the sign-in answer.
    Answer registerAndSignIn(const std::string& email, const std::string& password);
    Answer signIn(const std::string& email, const std::string& password) const;
    Answer warranty(const std::string& accessToken, const std::string& uuid = "U-1",
                    const std::string& serial = "S-1") const;
    Answer refresh(const std::string& refreshToken) const;

    std::vector<std::string> logLines() const;

    ServiceConfig config;
    ManualClock clock;
    std::filesystem::path caFile;
    std::unique_ptr<AccountStore> store;
    std::unique_ptr<AccountService> service;

private:
    TempDir _dir;
    std::unique_ptr<ApiServer> _server;
    int _port = 0;
    mutable std::mutex _logMutex;
    std::vector<std::string> _log;
};

std::string queryEncode(const std::string& text);

}  // namespace pelora::account_service::testing
