/*
 * Runs the user and device services through a ClientFixture client against a recording HTTPS
 * server. The tests cover what goes on the wire (method, encoded query, fixed headers, no body)
 * and how a stage inserted first can answer or reject a request before it is sent. They also cover
 * how envelope bodies decode or fail with DecodingError, and how statuses and transport failures
 * become HttpError kinds and then, through getDioErrorResult, failure types and codes. Each test
 * registers its handlers before start() and configures the client with the server's base URL
 * before creating services.
 */
#include <gtest/gtest.h>

#include <QJsonObject>

#include "net/client_fixture.h"
#include "net/device_service.h"
#include "net/error_mapping.h"
#include "net/io_exceptions.h"
#include "net/misbehaving_server.h"
#include "net/model/decoding_error.h"
#include "fakes/wait_for.h"
#include "net/user_service.h"

using namespace pelora::net;
using namespace pelora::test;

namespace {

class RequestShapeTest : public ClientFixture {};

TEST_F(RequestShapeTest, EveryOperationSendsMethodPathQueryAndHeadersWithoutBody) {
    for (const char* path : {"/app/user/login", "/app/user/register", "/app/user/refresh"})
        server->on("POST", path, [](const RecordedRequest&, httplib::Response& res) {
            envelope(res, 200, 20000, "ok");
        });
    server->on("GET", "/app/user/mail", [](const RecordedRequest&, httplib::Response& res) {
        envelope(res, 200, 20000, "ok");
    });
    server->on(
        "GET", R"(/app/device/([^/]*)/warranty)",
        [](const RecordedRequest&, httplib::Response& res) { envelope(res, 200, 20000, "ok"); });
    server->start();
    configure(server->baseUrl());
    // A default header set on the client's options, which every following request must carry.
    client->options().headers.set("authorization", "access-1");
    UserService users(client, server->baseUrl());
    DeviceService devices(client, server->baseUrl());

    // Query values are form-encoded: space becomes "+", "+" becomes %2B, "@" becomes %40, "&"
    // becomes %26, "=" becomes %3D, and "ü" becomes its UTF-8 bytes %C3%BC, as the first expected
    // target shows.
    waitForTask(users.login("a b+c@d.com", "p&q=r ü"));
    waitForTask(users.registerUser("anna@x.org", "anna", "pw"));
    waitForTask(users.sendPasswordResetEmail("anna@x.org"));
    waitForTask(users.refreshToken(QString("refresh-1")));
    // Without a token, the refresh request is sent with no refresh_token header at all.
    waitForTask(users.refreshToken(std::nullopt));
    waitForTask(devices.getWarranty("4C4C4544-0044-3510", "SN 1/2"));
    // An empty identifier leaves an empty path segment, "//warranty", instead of being rejected.
    waitForTask(devices.getWarranty("", "S"));

    struct Expected {
        const char* method;
        const char* target;
        const char* refreshToken;
    };
    // Rows follow the order of the calls above, since the server records requests in arrival
    // order.
    const Expected expected[] = {
        {"POST", "/app/user/login?email=a+b%2Bc%40d.com&password=p%26q%3Dr+%C3%BC", "<absent>"},
        {"POST", "/app/user/register?email=anna%40x.org&nickname=anna&password=pw", "<absent>"},
        {"GET", "/app/user/mail?email=anna%40x.org", "<absent>"},
        {"POST", "/app/user/refresh", "refresh-1"},
        {"POST", "/app/user/refresh", "<absent>"},
        {"GET", "/app/device/4C4C4544-0044-3510/warranty?serialNumber=SN+1%2F2", "<absent>"},
        {"GET", "/app/device//warranty?serialNumber=S", "<absent>"},
    };
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), std::size(expected));
    for (size_t i = 0; i < requests.size(); ++i) {
        const auto& r = requests[i];
        SCOPED_TRACE(expected[i].target);
        EXPECT_EQ(r.method, expected[i].method);
        EXPECT_EQ(r.target, expected[i].target);
        EXPECT_EQ(r.header("Vendor"), "ORVO");
        // rfind(prefix, 0) == 0 is a prefix test; the rest of the header is not fixed here.
        EXPECT_EQ(r.header("App-Info").rfind("Pelora 1.2.3 / ", 0), 0u) << r.header("App-Info");
        EXPECT_EQ(r.header("authorization"), "access-1");
        EXPECT_EQ(r.header("refresh_token"), expected[i].refreshToken);
        // Even the POST operations carry their data in the query, so no request has a Content-Type
        // or a body.
        EXPECT_EQ(r.header("Content-Type"), "<absent>");
        EXPECT_TRUE(r.body.empty());
    }
}

TEST_F(RequestShapeTest, OperationHeaderReplacesDefaultOfAnyCase) {
    server->on("POST", "/app/user/refresh", [](const RecordedRequest&, httplib::Response& res) {
        envelope(res, 200, 20000, "ok");
    });
    server->start();
    configure(server->baseUrl());
    // The default is set in a different letter case than the one the operation uses.
    client->options().headers.set("Refresh_Token", "default");
    waitForTask(UserService(client, server->baseUrl()).refreshToken(QString("given")));
    const auto r = server->requests().at(0);
    // Exactly one refresh_token header arrives, carrying the operation's value, so the names were
    // matched without regard to case.
    EXPECT_EQ(r.headers.count("refresh_token"), 1u);
    EXPECT_EQ(r.header("refresh_token"), "given");
}

class ChainTest : public ClientFixture {};

// A stage in front of the configured ones that answers or fails every request.
class ShortCircuitStage : public Interceptor {
public:
    explicit ShortCircuitStage(bool answer) : _answer(answer) {}
    QCoro::Task<RequestDecision> onRequest(RequestOptions options) override {
        if (!_answer)
            co_return RequestDecision::reject(
                HttpError(HttpError::Kind::Other, options, QString("refused by a stage")));
        HttpResponse response;
        response.statusCode = 200;
        response.data = QJsonObject{{"code", 20000}, {"msg", "from a stage"}};
        // Copies the options into the answer, as a real response carries the options it was sent
        // with.
        response.requestOptions = options;
        co_return RequestDecision::resolve(std::move(response));
    }

private:
    bool _answer;
};

TEST_F(ChainTest, AStageCanAnswerOrFailARequestBeforeItIsSent) {
    server->start();
    configure(server->baseUrl());
    UserService users(client, server->baseUrl());

    // Inserted at the front, so it runs before the configured refresh and logging stages and ahead
    // of the network.
    client->interceptors().insert(client->interceptors().begin(),
                                  std::make_shared<ShortCircuitStage>(true));
    EXPECT_EQ(waitForTask(users.sendPasswordResetEmail("e")).msg, "from a stage");

    // Swaps the answering stage for a rejecting one in the same front position.
    client->interceptors().front() = std::make_shared<ShortCircuitStage>(false);
    const auto error = waitForTaskError<HttpError>(users.sendPasswordResetEmail("e"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "refused by a stage");
    // Neither call reached the server: the stage answered or failed both of them.
    EXPECT_TRUE(server->requests().empty());
}

class EnvelopeOverWireTest : public ClientFixture {};

TEST_F(EnvelopeOverWireTest, DecodesOrFailsWithATypeError) {
    struct Case {
        const char* body;
        bool decodes;
    };
    const Case logins[] = {
        {R"({"code":20000,"msg":"ok","data":{"userId":12,"nickname":"anna"}})", true},
        {R"({"code":20000,"msg":"ok","data":{"userId":12.5,"nickname":"anna"}})", true},
        {R"({"code":20000,"msg":"ok","data":null})", true},
        {R"({"code":30301,"msg":"wrong","data":null})", true},  // not an error at this level
        {R"({"code":20000,"msg":"ok","data":{"userId":"12","nickname":"anna"}})", false},
        {R"({"code":20000,"msg":null,"data":null})", false},
        {R"({"code":20000,"data":null})", false},
        {R"(<html>hi</html>)", false},
        {"", false},
    };
    std::string body;
    // The handler reads `body` by reference, so each case changes the response without registering
    // the handler again.
    server->on("POST", "/app/user/login", [&body](const RecordedRequest&, httplib::Response& res) {
        res.set_content(body, "application/json");
    });
    server->start();
    configure(server->baseUrl());
    UserService users(client, server->baseUrl());
    for (const auto& c : logins) {
        SCOPED_TRACE(c.body);
        body = c.body;
        // A number with a fraction is accepted for userId, but a string is not. A null or missing
        // msg, a non-JSON body and an empty body all fail to decode.
        if (c.decodes)
            EXPECT_NO_THROW(waitForTask(users.login("e", "p")));
        else
            EXPECT_THROW(waitForTask(users.login("e", "p")), DecodingError);
    }
    body = R"({"code":20000,"msg":"ok","data":{"userId":12.5,"nickname":"anna"}})";
    const auto result = waitForTask(users.login("e", "p"));
    // The decoded number keeps its fraction, so it reads back as "12.5".
    EXPECT_EQ(result.data.data->userId.toText(), "12.5");
    EXPECT_EQ(result.response.statusCode, 200);
}

TEST_F(EnvelopeOverWireTest, WarrantyRemarkMustBeABoolean) {
    std::string data;
    server->on("GET", R"(/app/device/([^/]*)/warranty)",
               [&data](const RecordedRequest&, httplib::Response& res) {
                   envelope(res, 200, 20000, "ok", data);
               });
    server->start();
    configure(server->baseUrl());
    DeviceService devices(client, server->baseUrl());
    data = R"({"date":1700000000000,"remark":true})";
    const auto ok = waitForTask(devices.getWarranty("U", "S"));
    EXPECT_EQ(ok.data->date.toInteger(), 1700000000000);
    EXPECT_TRUE(ok.data->remark);
    data = R"({"date":1700000000000,"remark":"true"})";
    // The text "true" is rejected where a JSON boolean is required.
    EXPECT_THROW(waitForTask(devices.getWarranty("U", "S")), DecodingError);
}

class ClientErrorTest : public ClientFixture {};

TEST_F(ClientErrorTest, StatusOutside2xxIsABadResponseWithTheDecodedBody) {
    int status = 401;
    std::string body = R"({"code":30305,"msg":"expired","data":null})";
    // Status and body are read by reference, so each case sets the next response.
    server->on("GET", "/app/user/mail", [&](const RecordedRequest&, httplib::Response& res) {
        res.status = status;
        if (!body.empty()) res.set_content(body, "application/json");
    });
    server->start();
    configure(server->baseUrl());
    UserService users(client, server->baseUrl());

    struct Case {
        int status;
        std::string body;
        qint64 failureCode;
        bool isApiFailure;
    };
    // The failure code is the envelope's code when the body decodes as one, and the HTTP status
    // otherwise. For example, 500 with {"code":1} has no msg, so the code is 500 and the failure
    // is not an ApiCommonFailure.
    const Case cases[] = {
        {401, R"({"code":30305,"msg":"expired","data":null})", 30305, true},
        {500, "<html>Internal</html>", 500, false},
        {500, R"({"code":1})", 500, false},
        {503, "", 503, false},
        {204, "", 0, false},  // success status but no envelope: a type error, not an HTTP error
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        status = c.status;
        body = c.body;
        // 204 is a success status, so this case goes through decoding and skips the HttpError
        // checks below.
        if (c.status == 204) {
            EXPECT_THROW(waitForTask(users.sendPasswordResetEmail("e")), DecodingError);
            continue;
        }
        const auto error = waitForTaskError<HttpError>(users.sendPasswordResetEmail("e"));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), HttpError::Kind::BadResponse);
        ASSERT_TRUE(error->response());
        EXPECT_EQ(error->response()->statusCode, c.status);
        // Turns the HttpError into the failure object; its concrete type is checked with
        // dynamic_cast on the next lines.
        const auto failure = getDioErrorResult(*error);
        EXPECT_EQ(failure->code(), c.failureCode);
        EXPECT_EQ(dynamic_cast<const ApiCommonFailure*>(failure.get()) != nullptr, c.isApiFailure);
        if (c.isApiFailure) {
            EXPECT_TRUE(error->response()->data.isObject());
        }
    }
}

TEST_F(ClientErrorTest, TransportFailuresHaveTheirOwnKinds) {
    // A server whose certificate the client does not trust, so the handshake fails before the
    // handler runs.
    TestHttpsServer untrusted(TestHttpsServer::Identity::Untrusted);
    untrusted.server().Get("/app/user/mail", [](const httplib::Request&, httplib::Response& res) {
        res.status = 200;
    });
    untrusted.start();
    MisbehavingServer noHandshake(MisbehavingServer::Behaviour::NoHandshake);
    MisbehavingServer silent(MisbehavingServer::Behaviour::Silent);
    MisbehavingServer closing(MisbehavingServer::Behaviour::CloseAfterRequest);

    // Only the time-out under test is short, so that how fast this machine is
    // cannot change which error comes out.
    using namespace std::chrono_literals;
    const Timeouts product{kDefaultTimeout, kDefaultTimeout, kDefaultTimeout};
    const Timeouts shortConnect{300ms, kDefaultTimeout, kDefaultTimeout};
    const Timeouts shortReceive{kDefaultTimeout, kDefaultTimeout, 300ms};
    struct Case {
        const char* name;
        QString baseUrl;
        Timeouts timeouts;
        HttpError::Kind kind;
        bool networkError;  // getDioErrorResult gives a NetworkError with code 0
    };
    const Case cases[] = {
        {"never accepts the connection", noHandshake.baseUrl(), shortConnect,
         HttpError::Kind::ConnectionTimeout, true},
        {"accepts and never answers", silent.baseUrl(), shortReceive,
         HttpError::Kind::ReceiveTimeout, true},
        {"untrusted certificate", QString::fromStdString(untrusted.baseUrl()), product,
         HttpError::Kind::BadCertificate, false},
        {"nothing listens", QStringLiteral("https://127.0.0.1:%1").arg(closedPort()), product,
         HttpError::Kind::ConnectionError, true},
        {"drops the connection", closing.baseUrl(), product, HttpError::Kind::Other, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reconfigures the same client for each row, with that row's base URL and time-outs.
        configure(c.baseUrl, QStringLiteral("1.2.3"), c.timeouts);
        const auto error = waitForTaskError<HttpError>(
            UserService(client, c.baseUrl).sendPasswordResetEmail("e"));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.kind) << error->toString().toStdString();
        // A transport failure never carries a response, unlike the status cases above.
        EXPECT_FALSE(error->response());
        const auto failure = getDioErrorResult(*error);
        // Every transport failure maps to code 0, whether or not it becomes a NetworkError. A bad
        // certificate is the one row that does not.
        EXPECT_EQ(failure->code(), 0);
        EXPECT_EQ(dynamic_cast<const NetworkError*>(failure.get()) != nullptr, c.networkError);
        if (c.kind == HttpError::Kind::BadCertificate) {
            // The bad-certificate failure falls through to the unknown-error text, which starts
            // with the error's own description.
            EXPECT_TRUE(failure->message().startsWith("Unknown Error:HttpError [bad certificate]"));
        }
        if (c.kind == HttpError::Kind::Other) {
            // A broken connection is a socket error underneath, reported with the OS's text.
            try {
                // Rethrowing the stored exception is how its concrete type is inspected.
                std::rethrow_exception(error->underlying());
            } catch (const SocketException& e) {
                ASSERT_TRUE(e.osErrorMessage());
                EXPECT_EQ(failure->message(), *e.osErrorMessage());
            } catch (...) {
                ADD_FAILURE() << "underlying error is not a socket error";
            }
        }
    }
}

}  // namespace
