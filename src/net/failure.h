#pragma once

#include <QString>
#include <memory>

namespace pelora::l10n {
class AppLocalizations;
}

namespace pelora::net {

// An error reduced to what a page or the router needs: a code (a service code,
// an HTTP status or 0), an English description, and the text to show in the
// user's language.
class Failure {
public:
    Failure(qint64 code, QString message) : _code(code), _message(std::move(message)) {}
    virtual ~Failure() = default;

    qint64 code() const { return _code; }
    const QString& message() const { return _message; }
    // The plain failure has no catalogue text; it shows its message.
    virtual QString toLocalizedString(const l10n::AppLocalizations& localizations) const;

private:
    qint64 _code;
    QString _message;
};

using FailurePtr = std::shared_ptr<const Failure>;

// "Network Error: <message>"
class NetworkError : public Failure {
public:
    using Failure::Failure;
    QString toLocalizedString(const l10n::AppLocalizations& localizations) const override;
};

// "Unknown Error: <message>"
class UnknownError : public Failure {
public:
    using Failure::Failure;
    QString toLocalizedString(const l10n::AppLocalizations& localizations) const override;
};

// A service code without a catalogue text: shows the service's msg as it is.
// Its code is 0 and its message "0 - <msg>".
class ApiUnknownFailure : public Failure {
public:
    explicit ApiUnknownFailure(QString msg);
    const QString& msg() const { return _msg; }
    QString toLocalizedString(const l10n::AppLocalizations& localizations) const override;

private:
    QString _msg;
};

// A service code with the service's msg; shows the catalogue text of the code,
// or for a code without one the text of ApiUnknownFailure(msg).
class ApiCommonFailure : public Failure {
public:
    using Failure::Failure;
    QString toLocalizedString(const l10n::AppLocalizations& localizations) const override;
};

}  // namespace pelora::net
