/*
 * Runs each request through the interceptor chain and, unless a stage settles it first, over
 * QNetworkAccessManager. request() lays the operation's Request over the client's base options and
 * hands the result to fetch(). fetch() passes the options through every stage's onRequest, sends
 * them when no stage answered or failed, then passes the response through onResponse and any error
 * through onError, in the same stage order. send() builds the QNetworkRequest, waits for the reply
 * and turns it into a response or an HttpError through readReply.
 */
#include "net/http_client.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "net/reply_reader.h"
#include "net/reply_watchdog.h"

namespace pelora::net {
namespace {

// Deleter for the reply: deleteLater() leaves destruction to the event loop instead of deleting
// the QObject at once inside the coroutine.
struct DeleteLater {
    void operator()(QObject* o) const { o->deleteLater(); }
};

// Methods that get an explicit zero Content-Length in send(). The comparison is case-sensitive:
// request() upper-cases the method, but options passed to fetch() directly are compared as they
// are.
bool methodTakesBody(const QString& method) {
    return method == QLatin1String("POST") || method == QLatin1String("PUT") ||
           method == QLatin1String("PATCH");
}

// Lets fetch()'s error path deal only with HttpError: an HttpError comes back as it was; anything
// else becomes Kind::Other, with the thrown object's text as message and the exception kept as the
// underlying error.
HttpError asHttpError(std::exception_ptr thrown, const RequestOptions& options) {
    try {
        std::rethrow_exception(thrown);
    } catch (const HttpError& e) {
        return e;
    } catch (...) {
        return HttpError(HttpError::Kind::Other, options, describeException(thrown), std::nullopt,
                         thrown);
    }
}

}  // namespace

HttpClient::HttpClient() : _network(std::make_unique<QNetworkAccessManager>()) {}

HttpClient::~HttpClient() = default;

// The Request's base URL wins when given; headers are the defaults with the request's laid over
// them by name, case-insensitively; time-outs always come from the base options.
QCoro::Task<HttpResponse> HttpClient::request(Request request) {
    RequestOptions options;
    options.method = request.method.toUpper();
    options.baseUrl = request.baseUrl.value_or(_options.baseUrl);
    options.path = std::move(request.path);
    options.queryParameters = std::move(request.queryParameters);
    options.headers = _options.headers.mergedWith(request.headers);
    options.timeouts = _options.timeouts;
    options.extra = std::move(request.extra);
    co_return co_await fetch(std::move(options));
}

QCoro::Task<HttpResponse> HttpClient::fetch(RequestOptions options) {
    // Keeps the client, and with it _network and _interceptors, alive until this coroutine ends
    // even if the caller drops its pointer; shared_from_this needs the client to be owned by a
    // shared_ptr.
    const auto keepAlive = shared_from_this();
    // A copy, so stages added or removed while the request runs don't change which stages it
    // visits.
    const auto stages = _interceptors;
    std::optional<HttpResponse> response;
    std::optional<HttpError> error;

    // Stage code that throws something other than an HttpError fails the
    // request like a transport failure would.
    for (const auto& stage : stages) {
        std::exception_ptr thrown;
        try {
            auto decision = co_await stage->onRequest(options);
            if (auto* next = std::get_if<RequestOptions>(&decision.outcome)) {
                options = std::move(*next);
                continue;
            }
            if (auto* answer = std::get_if<HttpResponse>(&decision.outcome))
                response = std::move(*answer);
            else
                error = std::get<HttpError>(std::move(decision.outcome));
        } catch (...) {
            thrown = std::current_exception();
        }
        if (thrown) error = asHttpError(thrown, options);
        // Reached only when the stage answered, rejected or threw; the remaining stages' onRequest
        // are skipped.
        break;
    }

    // Sent only when every stage passed the options on, or there are no stages.
    if (!response && !error) {
        std::exception_ptr thrown;
        try {
            response = co_await send(options);
        } catch (...) {
            thrown = std::current_exception();
        }
        if (thrown) error = asHttpError(thrown, options);
    }

    if (response) {
        for (const auto& stage : stages) {
            std::exception_ptr thrown;
            try {
                auto decision = co_await stage->onResponse(std::move(*response));
                if (auto* next = std::get_if<HttpResponse>(&decision.outcome)) {
                    response = std::move(*next);
                    continue;
                }
                error = std::get<HttpError>(std::move(decision.outcome));
            } catch (...) {
                thrown = std::current_exception();
            }
            if (thrown) error = asHttpError(thrown, options);
            // Drops the moved-from response so only the error remains; later stages' onResponse
            // are skipped.
            response.reset();
            break;
        }
    }

    // Every stage sees the error in order, even one whose onRequest never ran; the first to
    // resolve it ends the request with that response, otherwise the last error is thrown. A throw
    // from onError is not caught and reaches the caller.
    if (error) {
        for (const auto& stage : stages) {
            auto decision = co_await stage->onError(std::move(*error));
            if (auto* answer = std::get_if<HttpResponse>(&decision.outcome))
                co_return std::move(*answer);
            error = std::get<HttpError>(std::move(decision.outcome));
        }
        throw std::move(*error);
    }
    co_return std::move(*response);
}

QCoro::Task<HttpResponse> HttpClient::send(RequestOptions options) {
    QNetworkRequest request(options.uri());
    // HTTP/1.1 like the service speaks; the time-out phases are read from its
    // connection signals.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Names keep the spelling stored in HttpHeaders; names and values go out as UTF-8.
    for (const auto& [name, value] : options.headers.fields())
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    // No request has a body. An empty POST still states its length, or the
    // server would wait for a body until the connection closes.
    if (methodTakesBody(options.method)) request.setRawHeader("Content-Length", "0");

    // Owned here, so the reply is released when the coroutine ends, whether readReply returns or
    // its error is thrown.
    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        _network->sendCustomRequest(request, options.method.toLatin1()));
    // The watchdog follows the reply with the request's time-outs; readReply consults it once the
    // reply has finished.
    const auto* watchdog = new ReplyWatchdog(reply.get(), options.timeouts);
    co_await reply.get();
    auto outcome = readReply(*reply, *watchdog, options);
    // The error is thrown so that fetch() routes it through the stages' onError.
    if (outcome.error) throw std::move(*outcome.error);
    co_return std::move(*outcome.response);
}

}  // namespace pelora::net
