/*
 * Builds the exception text from the service's code and message and keeps both for the accessors.
 */
#include "net/orvo_api_exception.h"

namespace pelora::net {

// The base is built before the members, so message is formatted while intact and only then moved
// into _message.
OrvoApiException::OrvoApiException(qint64 code, QString message)
    : std::runtime_error(QStringLiteral("OrvoApiException{code: %1, message: %2}")
                             .arg(code)
                             .arg(message)
                             .toStdString()),
      _code(code),
      _message(std::move(message)) {}

}  // namespace pelora::net
