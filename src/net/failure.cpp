/*
 * Gives each kind of Failure its text in the user's language. The plain Failure and
 * ApiUnknownFailure show their stored text as it is. NetworkError and UnknownError place their
 * English message into the catalogue's format. ApiCommonFailure maps known service codes to
 * catalogue texts and falls back to ApiUnknownFailure for any other code.
 */
#include "net/failure.h"

#include <string_view>

#include "l10n/app_localizations.h"

namespace pelora::net {
namespace {

QString fromCatalogue(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

QString Failure::toLocalizedString(const l10n::AppLocalizations&) const {
    return _message;
}

QString NetworkError::toLocalizedString(const l10n::AppLocalizations& localizations) const {
    // toStdString yields UTF-8, which the catalogue joins into the format's placeholder with no
    // separator of its own; a message "timeout" fills the {} directly.
    return fromCatalogue(localizations.commonErrorNetworkErrorFmt(message().toStdString()));
}

QString UnknownError::toLocalizedString(const l10n::AppLocalizations& localizations) const {
    return fromCatalogue(localizations.commonErrorUnknownErrorFmt(message().toStdString()));
}

ApiUnknownFailure::ApiUnknownFailure(QString msg)
    : Failure(0, QStringLiteral("0 - ") + msg), _msg(std::move(msg)) {}

QString ApiUnknownFailure::toLocalizedString(const l10n::AppLocalizations&) const {
    return _msg;
}

QString ApiCommonFailure::toLocalizedString(const l10n::AppLocalizations& localizations) const {
    switch (code()) {
        case 30301:
        // Codes 30301 and 30303 share the email-not-exist text.
        case 30303:
            return fromCatalogue(localizations.commonErrorEmailNotExist());
        case 30302:
            return fromCatalogue(localizations.commonErrorEmailUsed());
        case 30304:
            return fromCatalogue(localizations.commonErrorEmailFormatError());
        case 30305:
            return fromCatalogue(localizations.commonErrorExpiredSignInRequired());
        case 30306:
            return fromCatalogue(localizations.commonErrorTokenExpired());
        case 30308:
            return fromCatalogue(localizations.commonErrorSignInRequired());
        case 40100:
            return fromCatalogue(localizations.commonErrorFrequentRequests());
        default:
            // Any other code shows the service's msg unchanged through a temporary
            // ApiUnknownFailure; code 50000 with msg "Server busy" shows "Server busy".
            return ApiUnknownFailure(message()).toLocalizedString(localizations);
    }
}

}  // namespace pelora::net
