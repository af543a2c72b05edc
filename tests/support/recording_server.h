#pragma once

#include <httplib.h>

#include <QString>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "support/test_https_server.h"

namespace pelora::test {

// A request as the server saw it on the wire.
struct RecordedRequest {
    std::string method;
    std::string path;
    std::string target;  // path and raw query
    httplib::Headers headers;
    std::string body;

    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string("<absent>") : it->second;
    }
};

// The local HTTPS server with scripted handlers that record every request.
// Handlers run on the server's thread, one at a time.
class RecordingServer {
public:
    using Respond = std::function<void(const RecordedRequest&, httplib::Response&)>;

    explicit RecordingServer(
        TestHttpsServer::Identity identity = TestHttpsServer::Identity::Trusted)
        : _https(identity) {}

    void on(const std::string& method, const std::string& pattern, Respond respond) {
        auto handler = [this, respond](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(_mutex);
            RecordedRequest recorded{req.method, req.path, req.target, req.headers, req.body};
            _requests.push_back(recorded);
            respond(recorded, res);
        };
        if (method == "GET") _https.server().Get(pattern, handler);
        if (method == "POST") _https.server().Post(pattern, handler);
    }

    void start() { _https.start(); }
    QString baseUrl() const { return QString::fromStdString(_https.baseUrl()); }

    std::vector<RecordedRequest> requests(const std::string& path = {}) const {
        std::lock_guard lock(_mutex);
        std::vector<RecordedRequest> matching;
        for (const auto& r : _requests)
            if (path.empty() || r.path == path) matching.push_back(r);
        return matching;
    }

private:
    TestHttpsServer _https;
    mutable std::mutex _mutex;
    std::vector<RecordedRequest> _requests;
};

// Writes the envelope {"code", "msg", "data"} with `status`.
inline void envelope(httplib::Response& res, int status, long long code, const std::string& msg,
                     const std::string& dataJson = "null") {
    res.status = status;
    res.set_content(
        "{\"code\":" + std::to_string(code) + ",\"msg\":\"" + msg + "\",\"data\":" + dataJson + "}",
        "application/json");
}

}  // namespace pelora::test
