/*
 * Checks how HTTP client errors and thrown exceptions turn into failure objects: their type, code,
 * message and English text. It also checks that the dialog text from _message matches that English
 * text. Each test walks a table of cases under SCOPED_TRACE, so a failing row is reported by name.
 * The helpers build an HttpError from a kind, an optional message, an optional decoded response
 * and an optional underlying exception. typeOf sorts the resulting failure into one of three
 * expected types.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "l10n/app_localizations.h"
#include "net/error_mapping.h"
#include "net/io_exceptions.h"
#include "net/model/decoding_error.h"
#include "net/orvo_api_exception.h"
#include "net/reply_reader.h"
#include "platform/secure_store.h"

using namespace pelora::net;
using Kind = HttpError::Kind;

namespace {

// One English localization object serves every localized expectation in the file.
const pelora::l10n::AppLocalizationsEn en;

// The body goes through decodeBody, so the mapping sees decoded data rather than raw bytes; an
// HTML or empty body is decoded the same way as JSON.
HttpResponse responseWith(int status, const char* body) {
    HttpResponse response;
    response.statusCode = status;
    response.data = decodeBody(QByteArray(body));
    return response;
}

// Request options stay default because no expectation here depends on them; response and
// underlying exception are optional so each case supplies only what it needs.
HttpError error(Kind kind, std::optional<QString> message,
                std::optional<HttpResponse> response = std::nullopt,
                std::exception_ptr underlying = nullptr) {
    return HttpError(kind, RequestOptions{}, std::move(message), std::move(response), underlying);
}

// Only these three failure types appear among the expected results.
enum class Type { Network, Unknown, ApiCommon };

// The casts are tried in order and the first match decides. Any other type is reported as a test
// failure but still returns Unknown, so the remaining expectations of the row keep running.
Type typeOf(const Failure& f) {
    if (dynamic_cast<const NetworkError*>(&f)) return Type::Network;
    if (dynamic_cast<const UnknownError*>(&f)) return Type::Unknown;
    if (dynamic_cast<const ApiCommonFailure*>(&f)) return Type::ApiCommon;
    ADD_FAILURE() << "unexpected failure type";
    return Type::Unknown;
}

// One row of the mapping table: the input error plus the expected failure type, code, message and
// English text.
struct DioCase {
    const char* name;
    HttpError error;
    Type type;
    qint64 code;
    QString message;
    QString localized;
};

TEST(GetDioErrorResultTest, MapsEveryKind) {
    // Two socket exceptions, one with an OS message and one without, so the table can show which
    // text wins: the OS message when present, the exception's own message otherwise.
    const auto socket = std::make_exception_ptr(
        SocketException("Connection broken", QString("Connection reset by peer")));
    const auto socketWithoutOs = std::make_exception_ptr(SocketException("Connection broken"));
    const auto tls = std::make_exception_ptr(TlsException("handshake failed"));
    // These two errors are named because their expected texts are built from their own toString.
    const HttpError badCertificate = error(Kind::BadCertificate, QString("not trusted"));
    const HttpError otherWithout = error(Kind::Other, QString("weird"));
    // Notable rows: an empty message becomes "Response is empty!" but a missing one stays "". A
    // bad certificate is Unknown with an "Unknown Error:" prefix, so its localized text carries
    // the prefix twice. A 401 whose body has code 30306 becomes an API failure with the body's
    // code and msg. A 500 with HTML or without msg keeps the error's own message and takes the
    // status as its code.
    const DioCase cases[] = {
        {"receive timeout, message", error(Kind::ReceiveTimeout, QString("slow")), Type::Network, 0,
         "slow", "Network Error: slow"},
        {"receive timeout, empty message", error(Kind::ReceiveTimeout, QString("")), Type::Network,
         0, "Response is empty!", "Network Error: Response is empty!"},
        {"receive timeout, no message", error(Kind::ReceiveTimeout, std::nullopt), Type::Network, 0,
         "", "Network Error: "},
        {"connect timeout", error(Kind::ConnectionTimeout, QString("c")), Type::Network, 0, "c",
         "Network Error: c"},
        {"send timeout", error(Kind::SendTimeout, QString("s")), Type::Network, 0, "s",
         "Network Error: s"},
        {"connection error", error(Kind::ConnectionError, QString("refused")), Type::Network, 0,
         "refused", "Network Error: refused"},
        {"cancelled", error(Kind::Cancelled, QString("x")), Type::Network, 0, "x",
         "Network Error: x"},
        {"bad certificate", badCertificate, Type::Unknown, 0,
         "Unknown Error:" + badCertificate.toString(),
         "Unknown Error: Unknown Error:" + badCertificate.toString()},
        {"401 with 30306",
         error(Kind::BadResponse, QString("m"), responseWith(401, R"({"code":30306,"msg":"exp"})")),
         Type::ApiCommon, 30306, "exp", "Token is Expired"},
        {"500 with html",
         error(Kind::BadResponse, QString("m"), responseWith(500, "<html></html>")), Type::Network,
         500, "m", "Network Error: m"},
        {"500 without msg",
         error(Kind::BadResponse, QString("m"), responseWith(500, R"({"code":1})")), Type::Network,
         500, "m", "Network Error: m"},
        {"502 without body", error(Kind::BadResponse, QString(""), responseWith(502, "")),
         Type::Network, 502, "Response is empty!", "Network Error: Response is empty!"},
        {"other, socket with OS message", error(Kind::Other, QString("x"), std::nullopt, socket),
         Type::Network, 0, "Connection reset by peer", "Network Error: Connection reset by peer"},
        {"other, socket without OS message",
         error(Kind::Other, QString("x"), std::nullopt, socketWithoutOs), Type::Network, 0,
         "Connection broken", "Network Error: Connection broken"},
        {"other, other exception", error(Kind::Other, QString("x"), std::nullopt, tls),
         Type::Unknown, 0, "TlsException: handshake failed",
         "Unknown Error: TlsException: handshake failed"},
        {"other, not an exception",
         error(Kind::Other, QString("x"), std::nullopt, std::make_exception_ptr(42)), Type::Unknown,
         0, "HttpError [other]: x\nError: unknown exception",
         "Unknown Error: HttpError [other]: x\nError: unknown exception"},
        {"other, nothing underneath", otherWithout, Type::Unknown, 0, otherWithout.toString(),
         "Unknown Error: " + otherWithout.toString()},
    };
    for (const auto& c : cases) {
        // Names the row in any failure message from this iteration.
        SCOPED_TRACE(c.name);
        const auto failure = getDioErrorResult(c.error);
        EXPECT_EQ(typeOf(*failure), c.type);
        EXPECT_EQ(failure->code(), c.code);
        EXPECT_EQ(failure->message(), c.message);
        EXPECT_EQ(failure->toLocalizedString(en), c.localized);
        // The dialog text of an HTTP client error is the same localized text.
        EXPECT_EQ(_message(std::make_exception_ptr(c.error), en), c.localized);
    }
}

// Codes from the catalogue get fixed text whatever msg says; any other code, such as 30307 or 1,
// falls back to the msg "abc".
TEST(ApiCommonFailureTest, CatalogueTextPerCodeAndMsgOtherwise) {
    const std::pair<qint64, QString> cases[] = {
        {30301, "Email or Password Error"},
        {30302, "Email is Used"},
        {30303, "Email or Password Error"},
        {30304, "Not a valid email"},
        {30305, "Expired. Sign in is required!"},
        {30306, "Token is Expired"},
        {30308, "Sign in is required!"},
        {40100, "Frequent Requests! Please try again later."},
        {30307, "abc"},
        {1, "abc"},
    };
    for (const auto& [code, text] : cases) {
        // The code is passed through unchanged for every row, catalogue or not.
        const auto failure = getApiFailure(code, "abc");
        EXPECT_EQ(failure->code(), code);
        EXPECT_EQ(failure->toLocalizedString(en), text) << code;
    }
    // Same rule in every language: 30303 reads like 30301.
    const pelora::l10n::AppLocalizationsDe de;
    // Compares the two German texts with each other rather than with literals, so the check holds
    // without knowing the German wording.
    EXPECT_EQ(getApiFailure(30303, "")->toLocalizedString(de),
              getApiFailure(30301, "")->toLocalizedString(de));

    // An unknown API failure has code 0 and prefixes its message with "0 - ", yet its localized
    // text is the bare msg.
    const ApiUnknownFailure unknown("abc");
    EXPECT_EQ(unknown.code(), 0);
    EXPECT_EQ(unknown.message(), "0 - abc");
    EXPECT_EQ(unknown.toLocalizedString(en), "abc");
}

// Unlike DioCase, this checks the failure message and the dialog text separately, because for
// exceptions they differ.
struct ThrownCase {
    const char* name;
    std::exception_ptr thrown;
    qint64 code;
    QString failureMessage;  // exceptionToFailure(..).message()
    QString dialogText;      // _message(..)
};

// Protocol and redirect errors give "Network Error :" plus their text, and the dialog shows the
// bare text. Socket and TLS errors give only "Network Error", while the dialog shows the full
// exception text. API exceptions keep their code and use catalogue text for known codes. A key
// store error names its type. An HTTP client error reads like the getDioErrorResult mapping.
// Anything else gets the "Unknown error " prefix.
TEST(ExceptionToFailureTest, FirstMatchingRowAndDialogText) {
    // The URL is carried only by the protocol and redirect exceptions; no expected text contains
    // it.
    const QUrl url("https://h/x");
    const ThrownCase cases[] = {
        {"http protocol", std::make_exception_ptr(HttpProtocolException("bad header", url)), 0,
         "Network Error :bad header", "bad header"},
        {"redirect", std::make_exception_ptr(RedirectException("too many", url)), 0,
         "Network Error :too many", "too many"},
        {"socket", std::make_exception_ptr(SocketException("refused", QString("os says no"))), 0,
         "Network Error", "SocketException: refused (OS Error: os says no)"},
        {"tls", std::make_exception_ptr(TlsException("bad")), 0, "Network Error",
         "TlsException: bad"},
        {"api 30305", std::make_exception_ptr(OrvoApiException(30305, "expired")), 30305, "expired",
         "Expired. Sign in is required!"},
        {"api 30307", std::make_exception_ptr(OrvoApiException(30307, "abc")), 30307, "abc", "abc"},
        {"key store", std::make_exception_ptr(pelora::platform::SecureStoreError("locked")), 0,
         "System error :SecureStoreError", "locked"},
        {"http client", std::make_exception_ptr(error(Kind::ConnectionError, QString("refused"))),
         0, "refused", "Network Error: refused"},
        {"decoding", std::make_exception_ptr(DecodingError("member \"msg\" is missing")), 0,
         "Unknown error DecodingError: member \"msg\" is missing",
         "DecodingError: member \"msg\" is missing"},
        {"not an exception", std::make_exception_ptr(7), 0, "Unknown error unknown exception",
         "unknown exception"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto failure = exceptionToFailure(c.thrown);
        EXPECT_EQ(failure->code(), c.code);
        EXPECT_EQ(failure->message(), c.failureMessage);
        EXPECT_EQ(_message(c.thrown, en), c.dialogText);
    }
    // A decoding error maps to the UnknownError type, not just to an unknown-looking message.
    EXPECT_NE(dynamic_cast<const UnknownError*>(
                  exceptionToFailure(std::make_exception_ptr(DecodingError("x"))).get()),
              nullptr);
}

}  // namespace
