/*
 * Tests the token refresh interceptor against a scripted local server. The warranty endpoint
 * accepts "fresh", any "fresh-" token or no token, and answers anything else as the Script says.
 * The refresh endpoint answers with the scripted status, body and token header. Every case starts
 * with "stale" on the client and in the store, and "refresh-1" as the refresh token. The tests
 * count refresh and repeated requests and check which error reaches the caller and which token
 * ends up stored.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "l10n/app_localizations.h"
#include "net/client_fixture.h"
#include "net/device_service.h"
#include "net/error_mapping.h"
#include "net/refresh_token_interceptor.h"
#include "fakes/wait_for.h"

using namespace pelora::net;
using namespace pelora::test;

namespace {

const std::string kWarrantyPath = "/app/device/U/warranty";
const std::string kRefreshPath = "/app/user/refresh";
const std::string kWarrantyData = R"({"date":1700000000000,"remark":false})";

// The service accepts the token "fresh" (or no token at all) and answers
// anything else as scripted; the refresh endpoint answers as scripted.
class RefreshTokenTest : public ClientFixture {
protected:
    // The defaults describe an expired token that one successful refresh replaces with "fresh".
    struct Script {
        int rejectStatus = 401;
        std::string rejectBody = R"({"code":30306,"msg":"expired","data":null})";
        int refreshStatus = 200;
        std::string refreshBody = R"({"code":20000,"msg":"ok","data":null})";
        // nullopt sends the refresh answer without an "authorization" header.
        std::optional<std::string> refreshToken = "fresh";  // "authorization" of the refresh answer
        // Makes each refresh issue its own token.
        std::function<std::string()> issueToken;            // overrides refreshToken when set
    };

    // The handlers read _script when a request arrives, so the script is stored as a member before
    // they are registered.
    void serve(Script script) {
        _script = std::move(script);
        server->on("GET", kWarrantyPath, [this](const RecordedRequest& r, httplib::Response& res) {
            const auto token = r.header("authorization");
            // "<absent>" is how a missing header compares here, as below; rfind at position 0 is a
            // prefix test.
            if (token == "fresh" || token == "<absent>" || token.rfind("fresh-", 0) == 0) {
                envelope(res, 200, 20000, "ok", kWarrantyData);
            } else {
                res.status = _script.rejectStatus;
                res.set_content(_script.rejectBody, "application/json");
            }
        });
        server->on("POST", kRefreshPath, [this](const RecordedRequest&, httplib::Response& res) {
            res.status = _script.refreshStatus;
            if (_script.issueToken)
                res.set_header("authorization", _script.issueToken());
            else if (_script.refreshToken)
                res.set_header("authorization", *_script.refreshToken);
            // An empty body is left out entirely, which is how the 204 row answers without
            // content.
            if (!_script.refreshBody.empty())
                res.set_content(_script.refreshBody, "application/json");
        });
        startAndConfigure();
    }

    // Runs after the handlers are registered. The stale token is put on both client and store so
    // the tests can see each being updated or left alone.
    void startAndConfigure() {
        server->start();
        configure(server->baseUrl());
        client->options().headers.set("authorization", "stale");
        store->entries = {{"refreshToken", "refresh-1"}, {"authorization", "stale"}};
    }

    QCoro::Task<ApiResponse<WarrantyBean>> queryWarranty() {
        return DeviceService(client, server->baseUrl()).getWarranty("U", "S");
    }

    Script _script;
};

// One scenario with the expected number of refresh and warranty requests, whether the caller
// succeeds, and the token stored afterwards.
struct Row {
    const char* name;
    int rejectStatus;
    std::string rejectBody;
    int refreshStatus;
    std::optional<std::string> refreshToken;
    size_t refreshes;
    size_t queries;
    bool callerSucceeds;
    std::optional<QString> stored;  // "authorization" in the key store afterwards
};

// Only 401 or 403 together with code 30306 triggers a refresh. A 2xx refresh such as 201 counts as
// success, but 204 does not. When the refresh fails, the caller gets the first error. A refresh
// answer without a token removes the stored token and repeats without the header.
TEST_F(RefreshTokenTest, SingleExpiryTable) {
    const std::string expired = R"({"code":30306,"msg":"expired","data":null})";
    const Row rows[] = {
        {"401 and 30306: refresh and repeat", 401, expired, 200, "fresh", 1, 2, true, "fresh"},
        {"403 and 30306: the same", 403, expired, 200, "fresh", 1, 2, true, "fresh"},
        {"refresh answered 201 counts", 401, expired, 201, "fresh", 1, 2, true, "fresh"},
        {"401 and 30305: no refresh", 401, R"({"code":30305,"msg":"x","data":null})", 200, "fresh",
         0, 1, false, "stale"},
        {"401 and 30308: no refresh", 401, R"({"code":30308,"msg":"x","data":null})", 200, "fresh",
         0, 1, false, "stale"},
        {"401 with an HTML page: no refresh", 401, "<html>401</html>", 200, "fresh", 0, 1, false,
         "stale"},
        {"500 and 30306: no refresh", 500, expired, 200, "fresh", 0, 1, false, "stale"},
        {"refresh rejected: first error", 401, expired, 401, "fresh", 1, 1, false, "stale"},
        {"refresh answered 204: failure", 401, expired, 204, "fresh", 1, 1, false, "stale"},
        {"refresh without token: success without header", 401, expired, 200, std::nullopt, 1, 2,
         true, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears server and store so rows do not see each other's requests.
        reset();
        Script script;
        script.rejectStatus = row.rejectStatus;
        script.rejectBody = row.rejectBody;
        script.refreshStatus = row.refreshStatus;
        // The 204 answer is sent without a body.
        script.refreshBody = row.refreshStatus == 204 ? "" : script.refreshBody;
        script.refreshToken = row.refreshToken;
        serve(script);

        std::optional<ApiResponse<WarrantyBean>> answer;
        std::optional<HttpError> error;
        try {
            answer = waitForTask(queryWarranty());
        } catch (const HttpError& e) {
            error = e;
        }

        const auto refreshes = server->requests(kRefreshPath);
        const auto queries = server->requests(kWarrantyPath);
        EXPECT_EQ(refreshes.size(), row.refreshes);
        EXPECT_EQ(queries.size(), row.queries);
        // Every refresh carries the stored refresh token.
        for (const auto& r : refreshes) EXPECT_EQ(r.header("refresh_token"), "refresh-1");
        // The first query always goes out with the stale token.
        EXPECT_EQ(queries.front().header("authorization"), "stale");
        if (queries.size() == 2) {
            // The repeat carries the new token, or no header when the refresh gave none.
            EXPECT_EQ(queries.back().header("authorization"),
                      row.refreshToken.value_or("<absent>"));
        }

        EXPECT_EQ(answer.has_value(), row.callerSucceeds);
        if (answer) {
            EXPECT_EQ(answer->code, 20000);
        }
        if (error) {
            // The caller gets the first error, as the service sent it.
            ASSERT_TRUE(error->response());
            EXPECT_EQ(error->response()->statusCode, row.rejectStatus);
            // The error's request options still hold "stale", so the error belongs to the original
            // request, not the repeat.
            EXPECT_EQ(error->requestOptions().headers.value("authorization"), "stale");
        }
        // A missing store entry compares as nullopt, matching the rows where the token was
        // removed.
        const auto stored = store->entries.find("authorization");
        EXPECT_EQ(
            stored == store->entries.end() ? std::nullopt : std::optional<QString>(stored->second),
            row.stored);
        // The client header must agree with the store in every row.
        EXPECT_EQ(client->options().headers.value("authorization"), row.stored);
    }
}

// The refresh fails with 500, so the caller keeps the original 401 and 30306 error, which maps to
// the catalogue text.
TEST_F(RefreshTokenTest, ExpiredTokenMapsToTokenExpiredWhenRefreshFails) {
    Script script;
    script.refreshStatus = 500;
    serve(script);
    const auto error = waitForTaskError<HttpError>(queryWarranty());
    ASSERT_TRUE(error);
    const auto failure = getDioErrorResult(*error);
    EXPECT_EQ(failure->code(), 30306);
    EXPECT_EQ(failure->toLocalizedString(pelora::l10n::AppLocalizationsEn()), "Token is Expired");
}

// Both queries are created before either is awaited, and the test expects two refreshes rather
// than one shared refresh.
TEST_F(RefreshTokenTest, TwoRequestsFailingTogetherEachRefreshAndRepeat) {
    std::atomic<int> issued = 0;
    Script script;
    // Each refresh issues a numbered token, fresh-1 and fresh-2, so each repeat can be matched to
    // its own refresh.
    script.issueToken = [&issued] { return "fresh-" + std::to_string(++issued); };
    serve(script);

    auto first = queryWarranty();
    auto second = queryWarranty();
    auto both = [&]() -> QCoro::Task<int> {
        const auto a = co_await std::move(first);
        const auto b = co_await std::move(second);
        co_return int(a.code == 20000) + int(b.code == 20000);
    };
    EXPECT_EQ(waitForTask(both()), 2);

    EXPECT_EQ(server->requests(kRefreshPath).size(), 2u);
    const auto queries = server->requests(kWarrantyPath);
    ASSERT_EQ(queries.size(), 4u);
    EXPECT_EQ(queries[0].header("authorization"), "stale");
    EXPECT_EQ(queries[1].header("authorization"), "stale");
    // Each repeated request carries the token its own refresh obtained.
    std::set<std::string> repeatedWith{queries[2].header("authorization"),
                                       queries[3].header("authorization")};
    // A set, because which query repeats first is not fixed.
    EXPECT_EQ(repeatedWith, (std::set<std::string>{"fresh-1", "fresh-2"}));
    // The last write wins.
    EXPECT_TRUE(client->options().headers.value("authorization")->startsWith("fresh-"));
    EXPECT_EQ(store->entries["authorization"], *client->options().headers.value("authorization"));
}

// Even when every answer says expired, each failing request refreshes once and does not loop.
TEST_F(RefreshTokenTest, AServiceThatAlwaysAnswersExpiredCausesOneRefreshPerFailingRequest) {
    int answered = 0;
    // Numbering the answers shows which one reached the caller.
    const auto alwaysExpired = [&answered](const RecordedRequest&, httplib::Response& res) {
        envelope(res, 401, 30306, "expired #" + std::to_string(++answered));
        res.set_header("authorization", "fresh-but-useless");
    };
    struct Case {
        const char* name;
        bool refreshAlsoExpired;
        size_t queries;
    };
    for (const Case c : {Case{"refresh succeeds, repeat expires", false, 2},
                         Case{"refresh itself expires", true, 1}}) {
        SCOPED_TRACE(c.name);
        reset();
        answered = 0;
        server->on("GET", kWarrantyPath, alwaysExpired);
        server->on(
            "POST", kRefreshPath,
            c.refreshAlsoExpired ? RecordingServer::Respond(alwaysExpired)
                                 : [](const RecordedRequest&, httplib::Response& res) {
                                       res.set_header("authorization", "fresh-but-useless");
                                       envelope(res, 200, 20000, "ok");
                                   });
        startAndConfigure();

        const auto error = waitForTaskError<HttpError>(queryWarranty());
        ASSERT_TRUE(error);
        EXPECT_EQ(server->requests(kRefreshPath).size(), 1u);
        EXPECT_EQ(server->requests(kWarrantyPath).size(), c.queries);
        // The caller gets the first expired answer, not the repeat's or the refresh's.
        EXPECT_EQ(error->response()->data.toObject().value("msg").toString(), "expired #1");
    }
}

}  // namespace
