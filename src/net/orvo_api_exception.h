#pragma once

#include <QString>
#include <stdexcept>

namespace pelora::net {

// An answer of the account service whose code is not 20000.
class OrvoApiException : public std::runtime_error {
public:
    OrvoApiException(qint64 code, QString message);
    qint64 code() const { return _code; }
    const QString& message() const { return _message; }

private:
    qint64 _code;
    QString _message;
};

}  // namespace pelora::net
