// The account service's API over real HTTPS, as the app and curl see it.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

#include "api_error.h"
#include "service_fixture.h"
#include "tokens.h"

namespace pelora::account_service::testing {
namespace {

using namespace std::chrono_literals;

// Used for every registration and sign-in; the logging test also searches the logs for it and for
// its first word.
const std::string kPassword = "correct horse";

// Tokens arrive in response headers rather than the JSON body, and the access and refresh tokens
// must differ.
TEST(AccountApi, SignInAnswersUserBeanAndBothTokens) {
    ServiceFixture service;
    const auto answer = service.registerAndSignIn("anna@example.com", kPassword);

    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.contentType, "application/json");
    EXPECT_EQ(answer.code(), 20000);
    EXPECT_TRUE(answer.body.at("msg").is_string());
    EXPECT_TRUE(answer.body.at("data").at("userId").is_number_integer());
    EXPECT_EQ(answer.body.at("data").at("nickname"), "anna");
    EXPECT_TRUE(looksLikeToken(answer.header("authorization")));
    EXPECT_TRUE(looksLikeToken(answer.header("refresh_token")));
    EXPECT_NE(answer.header("authorization"), answer.header("refresh_token"));

    // Addresses are matched without regard to case.
    EXPECT_EQ(service.signIn("ANNA@Example.com", kPassword).code(), 20000);
}

TEST(AccountApi, WarrantyNeedsTokenAndAnswersStoredBeanOrNoData) {
    ServiceFixture service;
    // Stored with an upper-case product id but queried below in lower case, so the lookup must
    // match the product id regardless of case.
    service.store->putWarranty("4C4C4544-0042", "SN-77", WarrantyRecord{1'814'313'600'000, true});
    const auto token =
        service.registerAndSignIn("anna@example.com", kPassword).header("authorization");

    const auto found = service.warranty(token, "4c4c4544-0042", "SN-77");
    EXPECT_EQ(found.status, 200);
    EXPECT_EQ(found.code(), 20000);
    EXPECT_EQ(found.body.at("data"),
              (nlohmann::json{{"date", 1'814'313'600'000}, {"remark", true}}));

    // An unknown serial number is still a success, with null data rather than an error code.
    const auto none = service.warranty(token, "4C4C4544-0042", "OTHER");
    EXPECT_EQ(none.code(), 20000);
    EXPECT_TRUE(none.body.at("data").is_null());

    // An empty product id gives "//" in the path; it is a lookup like any other.
    EXPECT_EQ(service.warranty(token, "", "SN-77").code(), 20000);

    // An empty token and a well-formed but never issued token get the same 401 with 30308.
    const auto anonymous = service.warranty("");
    EXPECT_EQ(anonymous.status, 401);
    EXPECT_EQ(anonymous.code(), 30308);
    const auto unknown = service.warranty(generateToken());
    EXPECT_EQ(unknown.status, 401);
    EXPECT_EQ(unknown.code(), 30308);
}

// Account-rule failures still answer HTTP 200 and differ only by code; only malformed requests get
// a 4xx status.
TEST(AccountApi, FailuresOfAccountRulesCarryTheirCodesWithStatus200) {
    ServiceFixture service;
    service.registerAndSignIn("anna@example.com", kPassword);
    service.registerAndSignIn("locked@example.com", kPassword);
    service.registerAndSignIn("gone@example.com", kPassword);
    service.service->setAccountStatus("locked@example.com", AccountStatus::Locked);
    service.service->setAccountStatus("gone@example.com", AccountStatus::Disabled);

    struct Case {
        const char* what;
        std::string pathAndQuery;
        std::int64_t code;
    };
    // Paths carry raw query strings so the exact encoding reaches the server.
    const std::vector<Case> cases = {
        {"wrong password", "/app/user/login?email=anna@example.com&password=wrong-one", 30301},
        // The app form-encodes a space as "+"; an escaped plus is a plus.
        {"space as plus", "/app/user/login?email=anna@example.com&password=correct+horse", 20000},
        {"escaped plus", "/app/user/login?email=anna@example.com&password=correct%2Bhorse", 30301},
        {"unknown address", "/app/user/login?email=nobody@example.com&password=wrong-one", 30301},
        {"locked, right password",
         "/app/user/login?email=locked@example.com&password=correct+horse", 30303},
        {"disabled, right password",
         "/app/user/login?email=gone@example.com&password=correct+horse", 30303},
        // Without the password the lock is not told: it would reveal the account.
        {"locked, wrong password", "/app/user/login?email=locked@example.com&password=nope-nope",
         30301},
        {"malformed address at sign-in", "/app/user/login?email=anna.example.com&password=x",
         30304},
        {"address taken", "/app/user/register?email=ANNA@example.com&nickname=a&password=12345678",
         30302},
        {"malformed address at registration",
         "/app/user/register?email=a@b&nickname=a&password=12345678", 30304},
        {"short password", "/app/user/register?email=new@example.com&nickname=n&password=1234567",
         30307},
    };
    for (const auto& c : cases) {
        const auto answer = service.post(c.pathAndQuery);
        EXPECT_EQ(answer.status, 200) << c.what;
        EXPECT_EQ(answer.code(), c.code) << c.what;
        // Successful cases skip the checks below; every failure must have null data and no access
        // token header.
        if (c.code == 20000) continue;
        EXPECT_TRUE(answer.body.at("data").is_null()) << c.what;
        EXPECT_TRUE(answer.header("authorization").empty()) << c.what;
    }
    // The mail endpoint checks the address shape as well and answers 30304 with status 200.
    const auto mail = service.get("/app/user/mail?email=not-an-address");
    EXPECT_EQ(mail.status, 200);
    EXPECT_EQ(mail.code(), 30304);

    // A wrong password and an unknown address are told apart by nothing.
    EXPECT_EQ(service.post("/app/user/login?email=anna@example.com&password=wrong-one").body,
              service.post("/app/user/login?email=nobody@example.com&password=wrong-one").body);
}

// The access token is valid at sign-in and expired 61 seconds later, and the refresh token is
// valid after 61 seconds but not after 661.
TEST(AccountApi, ExpiredAccessTokenIsRenewedWithRefreshTokenUntilThatExpires) {
    ServiceFixture service;
    const auto signIn = service.registerAndSignIn("anna@example.com", kPassword);
    const auto access = signIn.header("authorization");
    const auto refreshToken = signIn.header("refresh_token");
    EXPECT_EQ(service.warranty(access).code(), 20000);

    service.clock.advance(61s);
    const auto expired = service.warranty(access);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.code(), 30306);

    // Renewing returns a fresh access token in the authorization header; the refresh token itself
    // is reused below.
    const auto renewed = service.refresh(refreshToken);
    EXPECT_EQ(renewed.status, 200);
    EXPECT_EQ(renewed.code(), 20000);
    const auto newAccess = renewed.header("authorization");
    ASSERT_TRUE(looksLikeToken(newAccess));
    EXPECT_EQ(service.warranty(newAccess).code(), 20000);

    // Together with the earlier 61 seconds this is 661 seconds after sign-in, past the refresh
    // token's life.
    service.clock.advance(600s);
    const auto late = service.refresh(refreshToken);
    EXPECT_EQ(late.status, 401);
    EXPECT_EQ(late.code(), 30305);

    // A missing or never issued refresh token is 30308, not the 30305 of an expired one.
    const auto missing = service.refresh("");
    EXPECT_EQ(missing.status, 401);
    EXPECT_EQ(missing.code(), 30308);
    const auto unknown = service.refresh(generateToken());
    EXPECT_EQ(unknown.status, 401);
    EXPECT_EQ(unknown.code(), 30308);
    // An access token is no refresh token.
    EXPECT_EQ(service.refresh(newAccess).code(), 30308);
}

TEST(AccountApi, RevokedSessionsNeedANewSignIn) {
    ServiceFixture service;
    const auto signIn = service.registerAndSignIn("anna@example.com", kPassword);
    // Revocation makes the refresh token answer as expired (30305) and the access token as unknown
    // (30308), yet the account stays usable for a new sign-in.
    ASSERT_TRUE(service.service->revokeSessions("anna@example.com"));

    const auto refreshed = service.refresh(signIn.header("refresh_token"));
    EXPECT_EQ(refreshed.status, 401);
    EXPECT_EQ(refreshed.code(), 30305);
    const auto warranty = service.warranty(signIn.header("authorization"));
    EXPECT_EQ(warranty.status, 401);
    EXPECT_EQ(warranty.code(), 30308);

    EXPECT_EQ(service.signIn("anna@example.com", kPassword).code(), 20000);
}

// Returns an empty list when the outbox directory does not exist, since directory_iterator throws
// on a missing path.
std::vector<std::filesystem::path> outboxFiles(const ServiceFixture& service) {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::exists(service.config.outboxDir())) return files;
    for (const auto& entry : std::filesystem::directory_iterator(service.config.outboxDir())) {
        files.push_back(entry.path());
    }
    return files;
}

// Reads in binary so the CRLF line ends of the mail survive for the checks below.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AccountApi, ResetMailGoesOnlyToAccountsAndItsCodeWorksOnce) {
    ServiceFixture service;
    const auto oldSession = service.registerAndSignIn("anna@example.com", kPassword);

    // An unknown address gets the same body as a known one, and only the known one produces a
    // mail, so exactly one file is expected.
    const auto unknown = service.get("/app/user/mail?email=nobody@example.com");
    const auto known = service.get("/app/user/mail?email=anna@example.com");
    EXPECT_EQ(unknown.status, 200);
    EXPECT_EQ(unknown.body, known.body);

    const auto files = outboxFiles(service);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".eml");
    const auto mail = readFile(files[0]);
    EXPECT_NE(mail.find("To: anna@example.com\r\n"), std::string::npos);
    EXPECT_NE(mail.find("Subject: "), std::string::npos);
    EXPECT_NE(mail.find("Date: "), std::string::npos);
    EXPECT_NE(mail.find("\r\n\r\n"), std::string::npos);
    // The code is taken as the 43 characters after the four-space indent that follows "is:";
    // looksLikeToken checks the cut, and the whole mail is printed when it fails.
    const auto codeStart = mail.find("    ", mail.find("is:")) + 4;
    const auto code = mail.substr(codeStart, 43);
    ASSERT_TRUE(looksLikeToken(code)) << mail;

    // A reset replaces the password and ends earlier sessions (the old refresh token answers
    // 30305); a second use of the same code throws ApiError.
    service.service->resetPassword(code, "a brand new one");
    EXPECT_EQ(service.signIn("anna@example.com", kPassword).code(), 30301);
    EXPECT_EQ(service.signIn("anna@example.com", "a brand new one").code(), 20000);
    EXPECT_EQ(service.refresh(oldSession.header("refresh_token")).code(), 30305);
    EXPECT_THROW(service.service->resetPassword(code, "yet another one"), ApiError);
}

TEST(AccountApi, SecretsAreStoredHashedAndNeverLogged) {
    ServiceFixture service;
    // Registration and sign-in, refresh, warranty and a failed sign-in make five requests, hence
    // at least five log lines.
    const auto signIn = service.registerAndSignIn("anna@example.com", kPassword);
    const auto access = signIn.header("authorization");
    const auto refreshToken = signIn.header("refresh_token");
    const auto renewed = service.refresh(refreshToken).header("authorization");
    service.warranty(renewed);
    service.signIn("anna@example.com", "wrong-password");

    const auto lines = service.logLines();
    ASSERT_GE(lines.size(), 5u);
    for (const auto& line : lines) {
        // Besides the secrets themselves, query key names are searched too, so a logged line must
        // carry no query string at all.
        for (const auto& secret :
             {kPassword, std::string("correct"), std::string("wrong-password"), access,
              refreshToken, renewed, std::string("password="), std::string("serialNumber")}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
    EXPECT_NE(lines.front().find("POST /app/user/register 200"), std::string::npos)
        << lines.front();

    service.stop();  // flushes the WAL into the database file
    // The raw database bytes must contain none of the secrets, while the argon2id marker shows
    // passwords are kept as hashes.
    std::string database = readFile(service.config.databaseFile());
    for (const auto& secret : {kPassword, access, refreshToken, renewed}) {
        EXPECT_EQ(database.find(secret), std::string::npos);
    }
    EXPECT_NE(database.find("$argon2id$"), std::string::npos);
}

TEST(AccountApi, TooManyRequestsFromOneClientOrForOneAddressAre429) {
    auto config = ServiceFixture::defaultConfig();
    // Six requests per client, three per address, over a window that the 60-second advance below
    // ends.
    config.rateLimits = {6, 3, 60'000};
    ServiceFixture service(config);

    // Three failed sign-ins use up the address allowance; the fourth is refused with 429 and
    // 40100.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(service.signIn("anna@example.com", "x").code(), 30301);
    const auto limited = service.signIn("anna@example.com", "x");
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.code(), 40100);
    // Another address from the same client still has room, until the client
    // has used its own six (the refused attempt counted too).
    for (int i = 0; i < 2; ++i) EXPECT_EQ(service.signIn("bert@example.com", "x").code(), 30301);
    // The client has now made six sign-in attempts (three, the refused one and two more), so a
    // seventh from it is refused whatever the address.
    EXPECT_EQ(service.signIn("carl@example.com", "x").code(), 40100);

    // The other limited endpoints count on their own.
    for (int i = 0; i < 3; ++i) {
        // Mail requests count apart from sign-in, so the same address gets its own three before
        // the fourth is refused.
        EXPECT_EQ(service.get("/app/user/mail?email=anna@example.com").code(), 20000);
    }
    EXPECT_EQ(service.get("/app/user/mail?email=anna@example.com").status, 429);
    // Refresh carries no address, so only the client allowance of six applies and the seventh call
    // is refused.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(service.refresh(generateToken()).code(), 30308);
    EXPECT_EQ(service.refresh(generateToken()).status, 429);
    // Three registration attempts use up that address whatever they answer; the fourth is refused
    // with 40100.
    for (int i = 0; i < 3; ++i) {
        service.post("/app/user/register?email=dora@example.com&nickname=d&password=x");
    }
    EXPECT_EQ(
        service.post("/app/user/register?email=dora@example.com&nickname=d&password=x").code(),
        40100);

    // The window has passed, so the address that was refused earlier is counted afresh.
    service.clock.advance(60s);
    EXPECT_EQ(service.signIn("anna@example.com", "x").code(), 30301);
}

TEST(AccountApi, BadInputGets400EnvelopeThatSaysWhatIsWrong) {
    ServiceFixture service;
    // 2000 characters exceeds the length limits on both address and password.
    const std::string longText(2000, 'a');
    const auto token =
        service.registerAndSignIn("anna@example.com", kPassword).header("authorization");
    struct Case {
        const char* what;
        std::string method;
        std::string pathAndQuery;
        httplib::Headers headers;
        int status;
        std::string msgPart;
    };
    const std::vector<Case> cases = {
        {"no password", "POST", "/app/user/login?email=anna@example.com", {}, 400, "\"password\""},
        {"no query at all", "POST", "/app/user/register", {}, 400, "\"email\""},
        {"no nickname",
         "POST",
         "/app/user/register?email=b@example.com&password=12345678",
         {},
         400,
         "\"nickname\""},
        {"empty nickname",
         "POST",
         "/app/user/register?email=b@example.com&nickname=&password=12345678",
         {},
         400,
         "\"nickname\""},
        {"nickname not UTF-8",
         "POST",
         "/app/user/register?email=b@example.com&nickname=%FF%FE&password=12345678",
         {},
         400,
         "UTF-8"},
        {"nickname with line break",
         "POST",
         "/app/user/register?email=b@example.com&nickname=a%0Ab&password=12345678",
         {},
         400,
         "control"},
        {"broken escape", "GET", "/app/user/mail?email=a%ZZ@example.com", {}, 400, "percent"},
        {"email twice",
         "GET",
         "/app/user/mail?email=a@example.com&email=b@example.com",
         {},
         400,
         "more than once"},
        {"oversized email",
         "GET",
         "/app/user/mail?email=" + longText + "@example.com",
         {},
         400,
         "longer than"},
        {"oversized password",
         "POST",
         "/app/user/login?email=a@example.com&password=" + longText,
         {},
         400,
         "longer than"},
        {"no serial number",
         "GET",
         "/app/device/U-1/warranty",
         {{"authorization", token}},
         400,
         "\"serialNumber\""},
        {"scheme word",
         "GET",
         "/app/device/U-1/warranty?serialNumber=S",
         {{"authorization", "Bearer " + token}},
         400,
         "bare token"},
        {"refresh token not a token",
         "POST",
         "/app/user/refresh",
         {{"refresh_token", "a b c"}},
         400,
         "bare token"},
        {"unknown path", "GET", "/app/user/everything", {}, 404, "No such endpoint"},
        {"no feed", "GET", "/appcast", {}, 404, "update feed"},
    };
    // Every failure must still be a JSON envelope, with 40400 for unknown paths and 40000 for
    // other bad input.
    for (const auto& c : cases) {
        const auto answer = c.method == "GET" ? service.get(c.pathAndQuery, c.headers)
                                              : service.post(c.pathAndQuery, c.headers);
        EXPECT_EQ(answer.status, c.status) << c.what;
        ASSERT_TRUE(answer.body.is_object()) << c.what;
        EXPECT_EQ(answer.contentType, "application/json") << c.what;
        EXPECT_EQ(answer.code(), c.status == 404 ? 40400 : 40000) << c.what;
        EXPECT_NE(answer.body.at("msg").get<std::string>().find(c.msgPart), std::string::npos)
            << c.what << ": " << answer.body.dump();
    }

    // A body on an endpoint that takes none is drained, a huge one refused,
    // and the service goes on answering.
    auto client = service.client();
    // A body on an endpoint that takes none is read and ignored, and the sign-in still succeeds.
    const auto withBody = client->Post(
        "/app/user/login?email=anna@example.com&password=correct+horse", "ignored", "text/plain");
    ASSERT_TRUE(withBody);
    EXPECT_EQ(withBody->status, 200);
    // A 1 MiB body is refused with 413 but keeps the 40000 envelope; the sign-in after it shows
    // the service still answers.
    const auto huge = client->Post("/app/user/login", std::string(1 << 20, 'x'), "text/plain");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->status, 413);
    EXPECT_EQ(nlohmann::json::parse(huge->body).at("code"), 40000);
    EXPECT_EQ(service.signIn("anna@example.com", kPassword).code(), 20000);
}

TEST(AccountApi, AppcastServesTheOperatorsFeed) {
    ServiceFixture service;
    const std::string feed =
        R"(<?xml version="1.0"?><rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel><title>Pelora</title></channel></rss>)";
    // The feed is read from the configured file at request time and served byte for byte.
    std::ofstream(service.config.appcastFile()) << feed;
    auto result = service.client()->Get("/appcast");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, feed);
    // rfind at position 0 tests for a prefix, so a charset parameter after the media type still
    // passes.
    EXPECT_EQ(result->get_header_value("Content-Type").rfind("application/rss+xml", 0), 0u);
}

TEST(AccountApi, AccountsAndSessionsSurviveARestart) {
    ServiceFixture service;
    const auto before = service.registerAndSignIn("anna@example.com", kPassword);
    service.store->putWarranty("U-1", "S-1", WarrantyRecord{1000, false});
    // After the restart the stored schema version, the user data, the old refresh token and the
    // warranty record must all still be there.
    service.restart();

    EXPECT_EQ(service.store->schemaVersion(), AccountStore::kSchemaVersion);
    const auto after = service.signIn("anna@example.com", kPassword);
    EXPECT_EQ(after.code(), 20000);
    EXPECT_EQ(after.body.at("data"), before.body.at("data"));
    const auto renewed = service.refresh(before.header("refresh_token"));
    EXPECT_EQ(renewed.code(), 20000);
    EXPECT_EQ(service.warranty(renewed.header("authorization")).body.at("data").at("date"), 1000);
}

TEST(AccountApi, ConcurrentSignInsAllSucceedWithDistinctTokens) {
    ServiceFixture service;
    constexpr int kClients = 8;
    constexpr int kRounds = 5;
    for (int c = 0; c < kClients; ++c) {
        service.registerAndSignIn("user" + std::to_string(c) + "@example.com", kPassword);
    }
    // Each thread writes only its own inner vector, so the threads share no container while
    // running.
    std::vector<std::vector<Answer>> answers(kClients);
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            // Half the clients share one account, the rest have their own.
            const auto email = "user" + std::to_string(c % 2 ? c : 0) + "@example.com";
            for (int r = 0; r < kRounds; ++r)
                answers[c].push_back(service.signIn(email, kPassword));
        });
    }
    for (auto& thread : threads) thread.join();

    std::set<std::string> tokens;
    for (int c = 0; c < kClients; ++c) {
        ASSERT_EQ(answers[c].size(), static_cast<std::size_t>(kRounds));
        for (const auto& answer : answers[c]) {
            ASSERT_EQ(answer.code(), 20000) << answer.body.dump();
            tokens.insert(answer.header("authorization"));
            tokens.insert(answer.header("refresh_token"));
            EXPECT_EQ(service.warranty(answer.header("authorization")).code(), 20000);
        }
    }
    // Eight clients times five rounds times two tokens is 80, so no two sign-ins, even on a shared
    // account, may return the same token.
    EXPECT_EQ(tokens.size(), static_cast<std::size_t>(2 * kClients * kRounds));
}

}  // namespace
}  // namespace pelora::account_service::testing
