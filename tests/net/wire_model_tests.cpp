/*
 * Checks the network wire model against literal JSON text: the response envelope, the two beans
 * decoded from its data, encoding them back, how a raw body is read, how a request URL is
 * assembled and how header lists are merged. Every JSON input first passes through decodeBody, so
 * decoders see the same QJsonValue a reply body would give. Decoding failures are expected only as
 * DecodingError. A SCOPED_TRACE or a streamed message names the input of any failing case.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "net/device_service.h"
#include "net/http_headers.h"
#include "net/model/api_response.h"
#include "net/model/decoding_error.h"
#include "net/model/user_bean.h"
#include "net/model/warranty_bean.h"
#include "net/reply_reader.h"
#include "net/request_options.h"

using namespace pelora::net;

namespace {

// decodeBody turns text that is not JSON into a JSON string and empty text into undefined, so bad
// inputs still reach the decoder instead of failing here.
QJsonValue json(const char* text) {
    return decodeBody(QByteArray(text));
}

// One envelope body, and whether ApiResponse<UserBean>::fromJson is expected to accept it.
struct EnvelopeCase {
    const char* body;
    bool decodes;
};

// Accepted rows need code as a number without fraction (not "20000", not 20000.5), msg as a string
// (not null, not a number, not absent), and data absent, null or an object UserBean accepts. A
// code other than 20000, such as 30306, still decodes, so the decoder does not judge the status.
// Arrays, HTML and empty text are rejected.
TEST(ApiResponseTest, AcceptsOnlyTheStrictEnvelopeShape) {
    const EnvelopeCase cases[] = {
        {R"({"code":20000,"msg":"ok","data":{"userId":12,"nickname":"anna"}})", true},
        {R"({"code":20000,"msg":"ok","data":null})", true},
        {R"({"code":20000,"msg":"ok"})", true},
        {R"({"code":30306,"msg":"expired","data":null})", true},
        {R"({"code":20000,"msg":null,"data":null})", false},
        {R"({"code":20000,"data":null})", false},
        {R"({"code":20000,"msg":5})", false},
        {R"({"code":"20000","msg":"ok"})", false},
        {R"({"code":20000.5,"msg":"ok"})", false},
        {R"({"msg":"ok"})", false},
        {R"([{"code":20000,"msg":"ok"}])", false},
        {R"(<html>500</html>)", false},
        {"", false},
        {R"({"code":20000,"msg":"ok","data":"text"})", false},  // UserBean needs an object
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // The same decoder call either must not throw or must throw DecodingError, chosen by the
        // case flag.
        if (c.decodes)
            EXPECT_NO_THROW(ApiResponse<UserBean>::fromJson(json(c.body), &UserBean::fromJson));
        else
            EXPECT_THROW(ApiResponse<UserBean>::fromJson(json(c.body), &UserBean::fromJson),
                         DecodingError);
    }
}

// Absent data and null data both give an empty optional. With passThrough the data is kept as the
// raw QJsonValue, here an array mixing a number and a string.
TEST(ApiResponseTest, NullOrAbsentDataIsNoneAndPassThroughKeepsTheValue) {
    const auto withNull = ApiResponse<UserBean>::fromJson(
        json(R"({"code":20000,"msg":"ok","data":null})"), &UserBean::fromJson);
    EXPECT_EQ(withNull.code, 20000);
    EXPECT_EQ(withNull.msg, "ok");
    EXPECT_FALSE(withNull.data.has_value());

    const auto kept = ApiResponse<QJsonValue>::fromJson(
        json(R"({"code":1,"msg":"m","data":[1,"x"]})"), &passThrough);
    ASSERT_TRUE(kept.data.has_value());
    EXPECT_EQ(*kept.data, json(R"([1,"x"])"));
}

// One bean data object, and whether the bean decoder is expected to accept it.
struct BeanCase {
    const char* data;
    bool decodes;
};

// userId takes any JSON number, fractions included, but not numeric text. nickname must be present
// and a string; null is rejected.
TEST(UserBeanTest, UserIdIsAnyNumberAndNicknameText) {
    const BeanCase cases[] = {
        {R"({"userId":12,"nickname":"anna"})", true},
        {R"({"userId":12.5,"nickname":"anna"})", true},
        {R"({"userId":"12","nickname":"anna"})", false},
        {R"({"userId":12})", false},
        {R"({"userId":12,"nickname":null})", false},
        {R"({"nickname":"anna"})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        if (c.decodes)
            EXPECT_NO_THROW(UserBean::fromJson(json(c.data)));
        else
            EXPECT_THROW(UserBean::fromJson(json(c.data)), DecodingError);
    }
    // userId keeps the number as written: toText gives "12" for an integral value and "12.5" for a
    // fraction.
    EXPECT_EQ(UserBean::fromJson(json(R"({"userId":12,"nickname":"a"})")).userId.toText(), "12");
    EXPECT_EQ(UserBean::fromJson(json(R"({"userId":12.5,"nickname":"a"})")).userId.toText(),
              "12.5");
}

// date takes integral or exponent numbers such as 1.5e12 but not text. remark takes only true or
// false, not the string "true" or the number 1. Both fields are required.
TEST(WarrantyBeanTest, RemarkIsOnlyAJsonBoolean) {
    const BeanCase cases[] = {
        {R"({"date":1700000000000,"remark":true})", true},
        {R"({"date":1.5e12,"remark":false})", true},
        {R"({"date":1700000000000,"remark":"true"})", false},
        {R"({"date":1700000000000,"remark":1})", false},
        {R"({"date":"1700000000000","remark":true})", false},
        {R"({"remark":true})", false},
        {R"({"date":1})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        if (c.decodes)
            EXPECT_NO_THROW(WarrantyBean::fromJson(json(c.data)));
        else
            EXPECT_THROW(WarrantyBean::fromJson(json(c.data)), DecodingError);
    }
    // toInteger drops the fraction toward zero, so -12.75 gives -12 and not the floor -13.
    const auto fractional = WarrantyBean::fromJson(json(R"({"date":-12.75,"remark":true})"));
    EXPECT_EQ(fractional.date.toInteger(), -12);  // truncated toward zero
}

TEST(BeanEncodingTest, EncodesBackToTheSameJson) {
    for (const char* text :
         {R"({"nickname":"anna","userId":12})", R"({"nickname":"b","userId":12.5})"})
        EXPECT_EQ(QJsonValue(UserBean::fromJson(json(text)).toJson()), json(text)) << text;
    for (const char* text :
         {R"({"date":1700000000000,"remark":true})", R"({"date":0.5,"remark":false})"})
        EXPECT_EQ(QJsonValue(WarrantyBean::fromJson(json(text)).toJson()), json(text)) << text;
    // An envelope built in code, with a date made from a 64-bit integer, must compare equal to
    // itself after toJson and then fromJson.
    const ApiResponse<WarrantyBean> envelope{20000, "ok",
                                             WarrantyBean{JsonNumber(qint64(5)), true}};
    EXPECT_EQ(ApiResponse<WarrantyBean>::fromJson(envelope.toJson(&WarrantyBean::toJson),
                                                  &WarrantyBean::fromJson),
              envelope);
}

// Empty input is undefined, not null. The text null is JSON null, and a quoted string is decoded.
// Text that does not parse as a whole, even fragments like "1],[2", comes back unchanged as a
// string value.
TEST(DecodeBodyTest, ReadsAnyJsonValueOrKeepsTheText) {
    EXPECT_TRUE(decodeBody("").isUndefined());
    EXPECT_TRUE(decodeBody("null").isNull());
    EXPECT_EQ(decodeBody("\"x\""), QJsonValue("x"));
    EXPECT_EQ(decodeBody("1],[2"), QJsonValue("1],[2"));
    EXPECT_EQ(decodeBody("<html>oops</html>"), QJsonValue("<html>oops</html>"));
}

// The first case shows the form encoding: a space becomes '+'; '+', '@', '&', '=', '/' and the
// UTF-8 bytes of 'ü' are percent-escaped; '~' and '*' stay as they are; parameters keep their
// given order. Trailing slashes on the base collapse to one slash at the seam, but a double slash
// inside the path stays. An empty value still gives "serialNumber=". An absolute path replaces the
// base, port included.
TEST(RequestOptionsTest, FormEncodesQueryInOrderAndCollapsesTheSeam) {
    struct Case {
        QString base;
        QString path;
        QueryParameters query;
        const char* expected;
    };
    const Case cases[] = {
        {"https://h",
         "/app/user/login",
         {{"email", "a b+c@d.com"}, {"password", "p&q=r/ü~*"}},
         "https://h/app/user/login?email=a+b%2Bc%40d.com&password=p%26q%3Dr%2F%C3%BC~*"},
        {"https://h/", "/app/user/mail", {{"email", "x"}}, "https://h/app/user/mail?email=x"},
        {"https://h//", "/app/user/refresh", {}, "https://h/app/user/refresh"},
        {"https://h",
         "/app/device//warranty",
         {{"serialNumber", ""}},
         "https://h/app/device//warranty?serialNumber="},
        {"https://h:8443", "https://other/x", {}, "https://other/x"},
    };
    // Each case uses a fresh RequestOptions and compares the encoded bytes of uri(), so any
    // difference in escaping shows.
    for (const auto& c : cases) {
        RequestOptions options;
        options.baseUrl = c.base;
        options.path = c.path;
        options.queryParameters = c.query;
        EXPECT_EQ(options.uri().toEncoded(), QByteArray(c.expected)) << c.expected;
    }
}

// A string shaped like a product UUID passes unchanged; anything else is escaped to stay one path
// segment. '/', '?' and '#' are escaped, ".." becomes "%2E%2E" so it is not read as a dot segment,
// and '%' and the space are escaped too. Empty input gives an empty segment.
TEST(WarrantyPathSegmentTest, AProductUuidGoesInUnchangedAnythingElseStaysOneSegment) {
    const std::pair<QString, QString> cases[] = {
        {"4C4C4544-0044-3510-8052-B4C04F564433", "4C4C4544-0044-3510-8052-B4C04F564433"},
        {"", ""},
        {"a/b?c#d", "a%2Fb%3Fc%23d"},
        {"..", "%2E%2E"},
        {"50% ", "50%25%20"},
    };
    for (const auto& [uuid, segment] : cases)
        EXPECT_EQ(warrantyPathSegment(uuid), segment) << uuid.toStdString();
}

// mergedWith lets an overlay field replace a default whose name matches ignoring case. The default
// keeps its spelling and position and takes the new value. New names are appended at the end.
// value() also looks names up ignoring case.
TEST(HttpHeadersTest, OverlayReplacesCaseInsensitivelyAndKeepsOrder) {
    const HttpHeaders defaults{{"Vendor", "ORVO"}, {"authorization", "old"}, {"App-Info", "x"}};
    const HttpHeaders merged =
        defaults.mergedWith({{"Authorization", "new"}, {"refresh_token", "r"}});
    const std::vector<HttpHeaders::Field> expected{
        {"Vendor", "ORVO"}, {"authorization", "new"}, {"App-Info", "x"}, {"refresh_token", "r"}};
    EXPECT_EQ(merged.fields(), expected);
    EXPECT_EQ(merged.value("AUTHORIZATION"), "new");
}

}  // namespace
