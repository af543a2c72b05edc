/*
 * Turns thrown objects into Failure values and into dialog texts. exceptionToFailure rethrows the
 * stored exception and sorts it by type, passing HTTP client errors to getDioErrorResult.
 * getDioErrorResult sorts those errors by kind and, for a bad response, first tries to read the
 * service envelope from the body. _message sorts by type in a similar way but returns text in the
 * user's language. HttpProtocolException is an IoException, so it must be caught first in both
 * sorts.
 */
#include "net/error_mapping.h"

#include "l10n/app_localizations.h"
#include "net/io_exceptions.h"
#include "net/model/api_response.h"
#include "net/orvo_api_exception.h"
#include "platform/secure_store.h"

namespace pelora::net {

FailurePtr getApiFailure(qint64 code, const QString& msg) {
    return std::make_shared<ApiCommonFailure>(code, msg);
}

QString httpErrorMessage(const HttpError& error) {
    // No message at all gives the empty text, while a message that exists but is empty gives
    // "Response is empty!".
    if (!error.message()) return QString();
    if (error.message()->isEmpty()) return QStringLiteral("Response is empty!");
    return *error.message();
}

FailurePtr getDioErrorResult(const HttpError& error) {
    // Without a response the status is 0, for example after a timeout before any answer arrived.
    const int status = error.response() ? error.response()->statusCode : 0;
    switch (error.kind()) {
        case HttpError::Kind::ConnectionTimeout:
        case HttpError::Kind::SendTimeout:
        case HttpError::Kind::ReceiveTimeout:
        case HttpError::Kind::ConnectionError:
            return std::make_shared<NetworkError>(status, httpErrorMessage(error));
        case HttpError::Kind::BadCertificate:
            // A certificate failure carries code 0 rather than the status, and its text is the
            // error's full description.
            return std::make_shared<UnknownError>(
                0, QStringLiteral("Unknown Error:") + error.toString());
        case HttpError::Kind::BadResponse:
            // A body that decodes as an envelope takes precedence: its code and msg become an
            // ApiCommonFailure, so code 30302 shows the email-used text.
            if (error.response() && error.response()->hasData()) {
                try {
                    const auto envelope =
                        ApiResponse<QJsonValue>::fromJson(error.response()->data, &passThrough);
                    return getApiFailure(envelope.code, envelope.msg);
                } catch (...) {
                    // Not an envelope: reported as the network failure it is.
                }
            }
            // Reached with an empty body or a body that is not an envelope; the HTTP status is
            // kept as the code.
            return std::make_shared<NetworkError>(status, httpErrorMessage(error));
        case HttpError::Kind::Cancelled:
            // A cancelled request ignores any status and reports 0.
            return std::make_shared<NetworkError>(0, httpErrorMessage(error));
        case HttpError::Kind::Other:
            break;
    }
    // For the Other kind only the underlying cause, when there is one, decides the Failure.
    if (!error.underlying()) return std::make_shared<UnknownError>(0, error.toString());
    try {
        std::rethrow_exception(error.underlying());
    } catch (const SocketException& e) {
        // The OS error message is preferred and the socket exception's own message is used only
        // when there is none.
        return std::make_shared<NetworkError>(0, e.osErrorMessage().value_or(e.message()));
    } catch (const std::exception& e) {
        return std::make_shared<UnknownError>(0, QString::fromUtf8(e.what()));
    } catch (...) {
        return std::make_shared<UnknownError>(0, error.toString());
    }
}

FailurePtr exceptionToFailure(std::exception_ptr error) {
    // Rethrowing a null exception_ptr is undefined, so a null pointer is answered before the try.
    if (!error) return std::make_shared<UnknownError>(0, QStringLiteral("Unknown error null"));
    try {
        std::rethrow_exception(error);
    } catch (const HttpProtocolException& e) {
        // Caught ahead of IoException so that the protocol message reaches the text.
        return std::make_shared<Failure>(0, QStringLiteral("Network Error :") + e.message());
    } catch (const IoException&) {
        return std::make_shared<Failure>(0, QStringLiteral("Network Error"));
    } catch (const OrvoApiException& e) {
        return getApiFailure(e.code(), e.message());
    } catch (const platform::SecureStoreError&) {
        // The store's error code goes into the message text; the numeric code stays 0.
        return std::make_shared<Failure>(
            0, QStringLiteral("System error :") + QLatin1String(kSecureStoreErrorCode));
    } catch (const HttpError& e) {
        return getDioErrorResult(e);
    } catch (...) {
        return std::make_shared<UnknownError>(
            0, QStringLiteral("Unknown error ") + describeException(error));
    }
}

QString _message(std::exception_ptr error, const l10n::AppLocalizations& localizations) {
    // Rethrowing null is undefined, so a null pointer is described directly.
    if (!error) return describeException(error);
    try {
        std::rethrow_exception(error);
    } catch (const HttpProtocolException& e) {
        return e.message();
    } catch (const IoException& e) {
        return QString::fromUtf8(e.what());
    } catch (const platform::SecureStoreError& e) {
        const QString message = QString::fromUtf8(e.what());
        // An empty what() falls back to the store's name.
        return message.isEmpty() ? QStringLiteral("SecureStoreError") : message;
    } catch (const HttpError& e) {
        // Client and service errors reuse the Failure mappings above, then take that Failure's
        // text in the user's language.
        return getDioErrorResult(e)->toLocalizedString(localizations);
    } catch (const OrvoApiException& e) {
        return getApiFailure(e.code(), e.message())->toLocalizedString(localizations);
    } catch (...) {
        return describeException(error);
    }
}

}  // namespace pelora::net
