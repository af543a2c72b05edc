/*
 * Tracks one reply through connecting, sending and receiving with a single-shot timer, switching
 * its time-out at each change of phase. Reply signals move the phase forward and restart the
 * timer, and finished stops it. When the timer fires on an unfinished reply, the current phase
 * decides which time-out is recorded before the reply is aborted. readReply reads that record
 * afterwards.
 */
#include "net/reply_watchdog.h"

#include <QNetworkReply>

namespace pelora::net {

ReplyWatchdog::ReplyWatchdog(QNetworkReply* reply, Timeouts timeouts)
    : QObject(reply), _reply(reply), _timeouts(timeouts) {
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &ReplyWatchdog::onTimeout);
    // A reused connection skips "encrypted" and reports the request as sent at once.
    connect(reply, &QNetworkReply::encrypted, this, [this] {
        // Moves only from Connecting, so a late encrypted signal cannot pull a receiving reply
        // back to the send time-out.
        if (_phase == Phase::Connecting) enter(Phase::Sending);
    });
    connect(reply, &QNetworkReply::requestSent, this, [this] {
        // Guarded so that requestSent arriving after data does not restart the receive time-out.
        if (_phase != Phase::Receiving) enter(Phase::Receiving);
    });
    // Runs on every header or data arrival, so the receive time-out counts from the latest piece:
    // with 10 s and data every 5 s it never expires.
    const auto dataArrived = [this] { enter(Phase::Receiving); };
    connect(reply, &QNetworkReply::metaDataChanged, this, dataArrived);
    connect(reply, &QNetworkReply::readyRead, this, dataArrived);
    connect(reply, &QNetworkReply::sslErrors, this,
            [this](const QList<QSslError>& errors) { _sslErrors += errors; });
    connect(reply, &QNetworkReply::finished, this, [this] { _timer.stop(); });
    restart(_timeouts.connect);
}

void ReplyWatchdog::enter(Phase phase) {
    _phase = phase;
    restart(phase == Phase::Sending ? _timeouts.send : _timeouts.receive);
}

// A zero time-out stops the timer, so the previous phase's time-out cannot fire in this one.
void ReplyWatchdog::restart(std::chrono::milliseconds timeout) {
    if (timeout.count() > 0)
        _timer.start(timeout);
    else
        _timer.stop();
}

void ReplyWatchdog::onTimeout() {
    // A timeout already queued when the reply finished is ignored, so a completed reply is never
    // marked expired.
    if (_reply->isFinished()) return;
    switch (_phase) {
        case Phase::Connecting:
            _expired = HttpError::Kind::ConnectionTimeout;
            _expiredAfter = _timeouts.connect;
            break;
        case Phase::Sending:
            _expired = HttpError::Kind::SendTimeout;
            _expiredAfter = _timeouts.send;
            break;
        case Phase::Receiving:
            _expired = HttpError::Kind::ReceiveTimeout;
            _expiredAfter = _timeouts.receive;
            break;
    }
    _reply->abort();
}

}  // namespace pelora::net
