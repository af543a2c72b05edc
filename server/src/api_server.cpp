/*
 * Exposes AccountService over HTTPS. The constructor sets up the TLS server with a body limit,
 * request timing, a log line per answer and envelopes for library errors, then addRoutes maps each
 * path to a handler. Every handler is wrapped by guarded, which turns exceptions into envelopes,
 * and each POST handler is also wrapped by withoutBody. Handlers read the query through FormQuery
 * or a token through tokenHeader, call one service method and reply through answer. A thread_local
 * start time is set before routing and read and cleared by the logger on the same worker thread;
 * bind must succeed before run or start.
 */
#include "api_server.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>

#include "api_error.h"
#include "email_address.h"
#include "envelope.h"
#include "request_input.h"

namespace pelora::account_service {

namespace {

// Per-field caps in bytes, enforced by FormQuery::required; the email field uses kMaxEmailLength
// instead.
constexpr std::size_t kMaxPasswordBytes = 1024;
constexpr std::size_t kMaxNicknameBytes = 128;
constexpr std::size_t kMaxDeviceIdBytes = 128;
// One limit serves both the library's payload check and the drain in withoutBody.
constexpr std::size_t kMaxPayloadBytes = 64 * 1024;
constexpr const char* kJson = "application/json";

// Set when routing starts, read by the logger that runs on the same worker
// thread after the answer went out.
thread_local std::optional<std::chrono::steady_clock::time_point> requestStart;

// Every JSON answer goes through here, so status, envelope code and body are always set together;
// data stays null when an endpoint has nothing to return.
void answer(httplib::Response& response, int status, ResultCode code, const std::string& message,
            const nlohmann::json& data = nullptr) {
    response.status = status;
    response.set_content(envelopeBody(code, message, data), kJson);
}

// Runs one endpoint: ApiErrors become their envelopes; anything else becomes
// a plain 500 envelope, with the detail going to the log only.
template <typename Handler>
httplib::Server::Handler guarded(const ApiServer::LogSink& log, Handler handler) {
    // log is captured by reference, so the sink must outlive the returned handler; in ApiServer it
    // is the _log member.
    return [&log, handler](const httplib::Request& request, httplib::Response& response) {
        try {
            handler(request, response);
        } catch (const ApiError& error) {
            // ApiError messages are meant for the caller and go out unchanged, with the status the
            // error carries.
            answer(response, error.httpStatus(), error.code(), error.what());
        } catch (const std::exception& error) {
            // The exception text goes only to the log, with the path passed through loggablePath;
            // the caller sees a fixed message.
            log(std::string("internal error on ") + loggablePath(request.path) + ": " +
                error.what());
            answer(response, 500, ResultCode::InternalError, "Internal error");
        }
    };
}

// These endpoints take everything from the query and headers. The library
// would wait for a body on any POST without Content-Length (as curl -X POST
// sends it) until its read timeout; a reader handler lets us skip that and
// only drain a body the client did announce, so keep-alive stays in step.
httplib::Server::HandlerWithContentReader withoutBody(httplib::Server::Handler handler) {
    return [handler](const httplib::Request& request, httplib::Response& response,
                     const httplib::ContentReader& reader) {
        // A body counts as announced by any Transfer-Encoding header or a Content-Length other
        // than "0"; Content-Length: 12 is drained, and a missing header means nothing is read.
        const bool announcesBody = request.has_header("Transfer-Encoding") ||
                                   (request.has_header("Content-Length") &&
                                    request.get_header_value("Content-Length") != "0");
        if (announcesBody) {
            std::size_t total = 0;
            // The callback returns false once the running total passes kMaxPayloadBytes, which
            // stops the read; a 70000-byte body stops at the chunk that crosses 65536.
            const bool drained = reader([&total](const char*, std::size_t length) {
                total += length;
                return total <= kMaxPayloadBytes;
            });
            if (!drained) {
                // The rest of an oversized body is left unread on the socket, so the connection is
                // closed rather than reused for another request.
                response.set_header("Connection", "close");
                answer(response, 413, ResultCode::BadRequest, "Request too large");
                return;
            }
        }
        handler(request, response);
    };
}

// gmtime_r writes into a local struct, so calls on different worker threads do not share a result;
// the 32-byte buffer holds the 20 characters of this format.
std::string timestampUtc() {
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace

ApiServer::ApiServer(const ServiceConfig& config, AccountService& service,
                     const std::filesystem::path& certFile, const std::filesystem::path& keyFile,
                     LogSink log)
    : _config(config),
      _service(service),
      _log(std::move(log)),
      _server(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())) {
    // is_valid is false when the certificate or key could not be loaded, so the failure surfaces
    // here rather than when listening.
    if (!_server->is_valid()) {
        throw ServerStartError("cannot use the certificate " + certFile.string() +
                               " with the key " + keyFile.string());
    }
    _server->set_payload_max_length(kMaxPayloadBytes);
    // Headers and body leave as separate TLS records; with Nagle on, the body
    // waits for the client's delayed ACK (about 40 ms on Linux) on every answer.
    _server->set_tcp_nodelay(true);
    // Returning Unhandled lets routing continue to the registered endpoints; this hook only stamps
    // the start time.
    _server->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        requestStart = std::chrono::steady_clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    _server->set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        std::ostringstream line;
        line << timestampUtc() << ' ' << loggablePath(request.method) << ' '
             << loggablePath(request.path) << ' ' << response.status;
        // When no start time was stamped for this request, the line ends after the status.
        if (requestStart) {
            const auto elapsed = std::chrono::steady_clock::now() - *requestStart;
            // Microseconds divided by 1000.0 give milliseconds with a fraction: 1534 µs prints as
            // 1.534ms.
            line << ' '
                 << std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() / 1000.0
                 << "ms";
            // Clearing it keeps a later request on this thread that never reaches pre-routing from
            // reporting a stale start.
            requestStart.reset();
        }
        _log(line.str());
    });
    // Errors the library produces itself (unknown path, unreadable request,
    // oversized body) get an envelope like every other answer.
    _server->set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& response) {
            // A body that is already set is kept, such as the 404 answer handleAppcast writes when
            // no feed exists; only empty error answers are rewritten.
            if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            switch (response.status) {
                case 404:
                    answer(response, 404, ResultCode::NotFound, "No such endpoint");
                    break;
                case 413:
                    answer(response, 413, ResultCode::BadRequest, "Request too large");
                    break;
                case 414:
                    answer(response, 414, ResultCode::BadRequest, "Request line too long");
                    break;
                // Any other status keeps its number and gets a generic message naming it: 400
                // becomes "Malformed request (HTTP 400)".
                default:
                    answer(response, response.status, ResultCode::BadRequest,
                           "Malformed request (HTTP " + std::to_string(response.status) + ")");
            }
            return httplib::Server::HandlerResponse::Handled;
        }));
    // Catches what escapes outside guarded; only the path is logged, not the exception.
    _server->set_exception_handler(
        [this](const httplib::Request& request, httplib::Response& response, std::exception_ptr) {
            _log("unexpected exception on " + loggablePath(request.path));
            answer(response, 500, ResultCode::InternalError, "Internal error");
        });
    addRoutes();
}

ApiServer::~ApiServer() {
    stop();
}

void ApiServer::addRoutes() {
    using namespace std::placeholders;
    // POST routes go through withoutBody so an announced body is drained first; GET routes use
    // guarded alone.
    _server->Post("/app/user/login",
                  withoutBody(guarded(_log, std::bind(&ApiServer::handleLogin, this, _1, _2))));
    _server->Post("/app/user/register",
                  withoutBody(guarded(_log, std::bind(&ApiServer::handleRegister, this, _1, _2))));
    _server->Get("/app/user/mail",
                 guarded(_log, std::bind(&ApiServer::handleResetMail, this, _1, _2)));
    _server->Post("/app/user/refresh",
                  withoutBody(guarded(_log, std::bind(&ApiServer::handleRefresh, this, _1, _2))));
    // The capture group is the device id that handleWarranty reads from request.matches[1]; it can
    // be empty because the group is [^/]*.
    _server->Get(R"(/app/device/([^/]*)/warranty)",
                 guarded(_log, std::bind(&ApiServer::handleWarranty, this, _1, _2)));
    _server->Get("/appcast", guarded(_log, std::bind(&ApiServer::handleAppcast, this, _1, _2)));
}

// Port 0 lets the library choose any free port, which is returned; a result of zero or less means
// nothing was bound.
int ApiServer::bind(const std::string& host, int port) {
    if (port == 0) {
        const int bound = _server->bind_to_any_port(host);
        if (bound <= 0) throw ServerStartError("cannot listen on " + host);
        return bound;
    }
    if (!_server->bind_to_port(host, port)) {
        throw ServerStartError("cannot listen on " + host + " port " + std::to_string(port));
    }
    return port;
}

void ApiServer::run() {
    // Blocks until stop(); bind must have succeeded first.
    _server->listen_after_bind();
}

void ApiServer::start() {
    // The flag is held by a shared_ptr so the thread can still write it after start has returned.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    _thread = std::thread([this, finished] {
        run();
        *finished = true;
    });
    // listen_after_bind() marks the server running only once its thread gets
    // there; a listen that fails at once ends the thread instead.
    while (!_server->is_running() && !*finished) {
        // Polls every millisecond until the listener is running or the thread has ended, whichever
        // comes first.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A finished thread at this point means listen_after_bind returned without ever running, so
    // start fails after joining it.
    if (*finished) {
        _thread.join();
        throw ServerStartError("the server stopped as soon as it started");
    }
}

void ApiServer::stop() {
    // Stopping the library makes listen_after_bind return, so the join below can finish; the join
    // happens only if start created the thread.
    _server->stop();
    if (_thread.joinable()) _thread.join();
}

void ApiServer::handleLogin(const httplib::Request& request, httplib::Response& response) {
    // Email and password come from the query and are never logged, because the log line records
    // only method, path, status and duration.
    const FormQuery query(request);
    const auto email = query.required("email", kMaxEmailLength);
    const auto password = query.required("password", kMaxPasswordBytes);
    const auto signIn = _service.signIn(request.remote_addr, email, password);
    // Both tokens are sent as response headers; the envelope body carries only the user id and
    // nickname.
    response.set_header("authorization", signIn.accessToken);
    response.set_header("refresh_token", signIn.refreshToken);
    answer(response, 200, ResultCode::Success, "Signed in",
           {{"userId", signIn.user.id}, {"nickname", signIn.user.nickname}});
}

void ApiServer::handleRegister(const httplib::Request& request, httplib::Response& response) {
    const FormQuery query(request);
    const auto email = query.required("email", kMaxEmailLength);
    const auto nickname = query.required("nickname", kMaxNicknameBytes);
    const auto password = query.required("password", kMaxPasswordBytes);
    // Empty nicknames and control bytes (below 0x20, or 0x7F) are rejected, while bytes 0x80 and
    // above pass, so UTF-8 names are accepted.
    if (nickname.empty()) throw ApiError::badRequest("Parameter \"nickname\" is empty");
    for (unsigned char c : nickname) {
        if (c < 0x20 || c == 0x7F) {
            throw ApiError::badRequest("Parameter \"nickname\" contains control characters");
        }
    }
    _service.registerAccount(request.remote_addr, email, nickname, password);
    answer(response, 200, ResultCode::Success, "Registered");
}

void ApiServer::handleResetMail(const httplib::Request& request, httplib::Response& response) {
    const auto email = FormQuery(request).required("email", kMaxEmailLength);
    _service.requestPasswordReset(request.remote_addr, email);
    // The message reads the same for every address and does not say whether an account exists.
    answer(response, 200, ResultCode::Success,
           "If this address has an account, a reset mail is on its way");
}

void ApiServer::handleRefresh(const httplib::Request& request, httplib::Response& response) {
    // The refresh token is read from a request header of that name, not from the query.
    const auto refreshToken = tokenHeader(request, "refresh_token");
    const auto accessToken = _service.refreshAccessToken(request.remote_addr, refreshToken);
    response.set_header("authorization", accessToken);
    answer(response, 200, ResultCode::Success, "Token refreshed");
}

void ApiServer::handleWarranty(const httplib::Request& request, httplib::Response& response) {
    const auto accessToken = tokenHeader(request, "authorization");
    // The route accepts any bytes except a slash, so the captured id is checked here for length
    // and UTF-8.
    const std::string uuid = request.matches[1];
    if (uuid.size() > kMaxDeviceIdBytes || !isValidUtf8(uuid)) {
        throw ApiError::badRequest("The device id in the path is too long or not UTF-8 text");
    }
    const auto serialNumber = FormQuery(request).required("serialNumber", kMaxDeviceIdBytes);
    const auto warranty = _service.warranty(accessToken, uuid, serialNumber);
    // A device without a record is still a success, just without data.
    if (!warranty) {
        answer(response, 200, ResultCode::Success, "No warranty is recorded for this device");
        return;
    }
    // date carries the end time in milliseconds and remark the extended flag.
    answer(response, 200, ResultCode::Success, "Warranty found",
           {{"date", warranty->endMs}, {"remark", warranty->extended}});
}

void ApiServer::handleAppcast(const httplib::Request&, httplib::Response& response) {
    // The feed file is read on every request, so a newly published file is served without a
    // restart.
    std::ifstream feed(_config.appcastFile(), std::ios::binary);
    if (!feed) {
        answer(response, 404, ResultCode::NotFound, "No update feed is published");
        return;
    }
    std::ostringstream content;
    content << feed.rdbuf();
    response.status = 200;
    // The feed is sent as it is, with an RSS content type, not wrapped in a JSON envelope.
    response.set_content(content.str(), "application/rss+xml; charset=utf-8");
}

}  // namespace pelora::account_service
