#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

#include "net/http_headers.h"
#include "net/http_response.h"
#include "net/interceptor.h"
#include "net/request_options.h"

class QNetworkAccessManager;

namespace pelora::net {

// What every request starts from: the base address, the time-outs and the
// default headers. Changing them affects requests started afterwards; a
// request in flight keeps what it was sent with.
struct BaseOptions {
    QString baseUrl;
    Timeouts timeouts;
    HttpHeaders headers;
};

// One operation's part of a request; the client adds its base options.
struct Request {
    QString method;
    QString path;
    QueryParameters queryParameters;
    HttpHeaders headers;  // laid over the default headers
    QVariantMap extra;
    std::optional<QString> baseUrl;  // the client's when none
};

// The one HTTP client of the application, over QNetworkAccessManager on the
// thread that creates it (the UI thread). Responses with a status outside
// 200 to 299 fail with a bad-response HttpError; bodies are decoded as JSON.
// TLS trust is the process default configuration.
//
// Create it with std::make_shared: a request keeps the client alive until the
// request is done.
class HttpClient : public std::enable_shared_from_this<HttpClient> {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    BaseOptions& options() { return _options; }
    const BaseOptions& options() const { return _options; }

    // The chain. A request uses the stages present when it starts.
    std::vector<std::shared_ptr<Interceptor>>& interceptors() { return _interceptors; }

    // Builds the request from the base options (operation headers over the
    // default headers) and sends it through the chain.
    QCoro::Task<HttpResponse> request(Request request);
    // Sends fully built options through the chain; used to send a request again.
    QCoro::Task<HttpResponse> fetch(RequestOptions options);

private:
    QCoro::Task<HttpResponse> send(RequestOptions options);

    BaseOptions _options;
    std::vector<std::shared_ptr<Interceptor>> _interceptors;
    std::unique_ptr<QNetworkAccessManager> _network;
};

}  // namespace pelora::net
