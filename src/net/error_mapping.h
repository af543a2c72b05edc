#pragma once

#include <QString>
#include <exception>

#include "net/failure.h"
#include "net/http_error.h"

namespace pelora::l10n {
class AppLocalizations;
}

namespace pelora::net {

// The thrown objects these functions tell apart, and what they stand for:
//   HttpError                     an error of the HTTP client (with its kind)
//   OrvoApiException              an answer with a code other than 20000
//   HttpProtocolException,
//   RedirectException             an I/O exception that is an HTTP protocol exception
//   IoException and the rest of   any other I/O exception (socket, TLS)
//     io_exceptions.h
//   platform::SecureStoreError    an error reported by a native plug-in call:
//                                 the OS key store is the one native service
//                                 whose errors reach these functions; its code
//                                 is kSecureStoreErrorCode and its message what()
//   anything else                 DecodingError, std::exception, non-standard objects
// None of them throws: every input gives a Failure.

inline constexpr const char* kSecureStoreErrorCode = "SecureStoreError";

// ApiCommonFailure(code, msg).
FailurePtr getApiFailure(qint64 code, const QString& msg);

// Message rule M: the client error's message; "Response is empty!" when it is
// empty; the empty text when there is none.
QString httpErrorMessage(const HttpError& error);

FailurePtr getDioErrorResult(const HttpError& error);

FailurePtr exceptionToFailure(std::exception_ptr error);

// The content of an error dialog for a thrown object, in the user's language.
QString _message(std::exception_ptr error, const l10n::AppLocalizations& localizations);

}  // namespace pelora::net
