#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "net/http_response.h"
#include "net/request_options.h"

namespace pelora::net {

// The error of the HTTP client. Its kind says what went wrong; a bad response
// still carries the response (status and decoded body), and a failure below
// HTTP carries the underlying error (see io_exceptions.h).
class HttpError : public std::exception {
public:
    enum class Kind {
        ConnectionTimeout,
        SendTimeout,
        ReceiveTimeout,
        BadCertificate,
        BadResponse,
        Cancelled,
        ConnectionError,
        Other,
    };

    HttpError(Kind kind, RequestOptions requestOptions, std::optional<QString> message,
              std::optional<HttpResponse> response = std::nullopt,
              std::exception_ptr underlying = nullptr);

    Kind kind() const { return _kind; }
    const RequestOptions& requestOptions() const { return _requestOptions; }
    // None when the client had nothing to say; possibly empty.
    const std::optional<QString>& message() const { return _message; }
    const std::optional<HttpResponse>& response() const { return _response; }
    std::exception_ptr underlying() const { return _underlying; }

    // "HttpError [receive timeout]: <message>", then the underlying error on a line of its own.
    QString toString() const;
    const char* what() const noexcept override { return _text.c_str(); }

private:
    Kind _kind;
    RequestOptions _requestOptions;
    std::optional<QString> _message;
    std::optional<HttpResponse> _response;
    std::exception_ptr _underlying;
    std::string _text;
};

QString kindName(HttpError::Kind kind);

// The text form of any thrown object: what() of a standard exception, else a
// fixed description.
QString describeException(std::exception_ptr error);

}  // namespace pelora::net
