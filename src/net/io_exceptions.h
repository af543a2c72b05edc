#pragma once

#include <QString>
#include <QUrl>
#include <optional>
#include <stdexcept>

namespace pelora::net {

// Failures of input and output below the HTTP client: the socket, TLS and the
// HTTP protocol itself. The HTTP client reports them as the underlying error of
// its own error (HttpError); the error model tells them apart by type:
//   IoException            any I/O failure ("an I/O exception")
//   HttpProtocolException  the peer broke the HTTP protocol; RedirectException
//                          is the redirect case of it
//   SocketException        the connection failed, with the OS's message
//   TlsException           the TLS session failed for a reason other than
//                          the certificate (which is the client's bad-certificate kind)
// what() is the text form shown in dialogs and logs.
class IoException : public std::runtime_error {
public:
    explicit IoException(const QString& textForm) : std::runtime_error(textForm.toStdString()) {}
};

class HttpProtocolException : public IoException {
public:
    HttpProtocolException(QString message, QUrl uri);
    const QString& message() const { return _message; }
    const QUrl& uri() const { return _uri; }

protected:
    HttpProtocolException(const QString& typeName, QString message, QUrl uri);

private:
    QString _message;
    QUrl _uri;
};

class RedirectException : public HttpProtocolException {
public:
    RedirectException(QString message, QUrl uri);
};

class SocketException : public IoException {
public:
    // `osErrorMessage`: the operating system's description, when it gave one.
    explicit SocketException(QString message, std::optional<QString> osErrorMessage = std::nullopt);
    const QString& message() const { return _message; }
    const std::optional<QString>& osErrorMessage() const { return _osErrorMessage; }

private:
    QString _message;
    std::optional<QString> _osErrorMessage;
};

class TlsException : public IoException {
public:
    explicit TlsException(QString message);
    const QString& message() const { return _message; }

private:
    QString _message;
};

}  // namespace pelora::net
