#pragma once

#include <QList>
#include <QObject>
#include <QSslError>
#include <QTimer>
#include <optional>

#include "net/http_error.h"
#include "net/request_options.h"

class QNetworkReply;

namespace pelora::net {

// Gives one reply the three time-outs that QNetworkAccessManager lacks (it has
// a single transfer time-out) and remembers certificate errors:
//   connect: no TCP and TLS connection within the connect time-out;
//   send:    the request not written within the send time-out once connected;
//   receive: no response data within the receive time-out once sent, counted
//            again from every piece of data that arrives.
// On expiry it aborts the reply and records which time-out it was. It is a
// child of the reply, so it goes when the reply goes.
class ReplyWatchdog : public QObject {
public:
    ReplyWatchdog(QNetworkReply* reply, Timeouts timeouts);

    // The time-out that aborted the reply, if one did.
    std::optional<HttpError::Kind> expired() const { return _expired; }
    std::chrono::milliseconds expiredAfter() const { return _expiredAfter; }
    const QList<QSslError>& sslErrors() const { return _sslErrors; }

private:
    enum class Phase { Connecting, Sending, Receiving };
    void enter(Phase phase);
    void restart(std::chrono::milliseconds timeout);
    void onTimeout();

    QNetworkReply* _reply;
    Timeouts _timeouts;
    Phase _phase = Phase::Connecting;
    QTimer _timer;
    std::optional<HttpError::Kind> _expired;
    std::chrono::milliseconds _expiredAfter{0};
    QList<QSslError> _sslErrors;
};

}  // namespace pelora::net
