/*
 * Tests the account session logic of `OrvoAuthPlatformImpl` and `OrvoAuth` against a recording
 * HTTPS server with scripted routes and an in-memory key store. Each case registers route handlers
 * before starting the service and seeds the store before creating the platform. The platform's
 * start-up refresh reads the store after a delay. Checks cover the sign-in states published on the
 * process-wide channel, the requests the server recorded, the store's entries and call log, and
 * the client's authorization header.
 */
#include "auth/orvo_auth.h"
#include "auth/orvo_auth_platform_impl.h"
#include "auth_fixture.h"
#include "net/orvo_api_exception.h"

using namespace std::chrono_literals;
using pelora::auth::AuthDependencies;
using pelora::auth::OrvoAuth;
using pelora::auth::OrvoAuthPlatformImpl;
using pelora::test::envelope;
using pelora::test::waitForTask;

namespace {

class AuthSessionTest : public pelora::test::AuthFixture {
protected:
    // Leaves the start-up timing at its default. The first case relies on that to see no event
    // right after creation.
    std::shared_ptr<OrvoAuthPlatformImpl> createAuth() {
        AuthDependencies deps;
        deps.client = client;
        deps.secureStore = store;
        deps.baseUrl = service.baseUrl();
        // No pause on sign-out keeps those cases fast.
        deps.signOutWait = [] { return 0ms; };
        return OrvoAuthPlatformImpl::create(deps);
    }
    void storeSignIn() {
        // The four entries that together count as a stored sign-in; dropping one makes start-up
        // report "none".
        store->entries = {{"refreshToken", "R1"}, {"email", "anna@example.com"}, {"uid", "42"},
                          {"nickname", "anna"}};
    }
    void answerRefresh(int status, long long code, const char* token = "A2") {
        // Captures by value because the handler outlives this call. The token is a pointer to a
        // string literal, and null means no header is sent.
        service.on("POST", "/app/user/refresh", [=](const auto&, httplib::Response& res) {
            if (token) res.set_header("authorization", token);
            envelope(res, status, code, "ok");
        });
    }
    pelora::test::AuthEvents events;
};

TEST_F(AuthSessionTest, StartupWithoutStoredSignInSendsNoneAfterTheDelayAndMakesNoRequest) {
    startService();
    events.listen();
    // "nickname" is missing: three of the four entries are not a sign-in.
    store->entries = {{"refreshToken", "R1"}, {"email", "anna@example.com"}, {"uid", "42"}};
    auto auth = createAuth();
    // A single pass through the event loop must not deliver the delayed start-up event yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(events.seen.empty()) << "the start-up refresh runs 200 ms after creation";
    ASSERT_TRUE(runUntil([&] { return !events.seen.empty(); }));
    EXPECT_EQ(events.seen, std::vector<QString>{"none"});
    // With an incomplete sign-in, start-up sends no refresh at all.
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(AuthSessionTest, StartupRefreshStoresTheNewTokenAndPublishesTheStoredUser) {
    // Routes are registered before the service starts.
    answerRefresh(200, 20000);
    startService();
    storeSignIn();
    events.listen();
    auto auth = createAuth();
    ASSERT_TRUE(runUntil([&] { return !events.seen.empty(); }));
    EXPECT_EQ(events.seen, std::vector<QString>{"42"});
    const auto refreshes = service.requests("/app/user/refresh");
    ASSERT_EQ(refreshes.size(), 1u);
    // The stored refresh token travels in the `refresh_token` header.
    EXPECT_EQ(refreshes[0].header("refresh_token"), "R1");
    EXPECT_EQ(store->entries["authorization"], "A2");
    EXPECT_EQ(client->options().headers.value("authorization"), "A2");
    // The display name comes from the stored nickname, not from the service.
    EXPECT_EQ(auth->currentUser()->values().value("displayName"), "anna");
}

TEST_F(AuthSessionTest, ExpiredRefreshTokenErasesTheWholeStoreButAConnectionErrorKeepsIt) {
    struct Case {
        const char* name;
        bool serviceUp;
        int status;
        long long code;
        bool erased;
    };
    for (const Case& c : {Case{"expired sign-in", true, 401, 30305, true},
                          Case{"sign-in required", true, 401, 30308, true},
                          Case{"no connection", false, 0, 0, false}}) {
        SCOPED_TRACE(c.name);
        // A separate server per case. When the service is down it is never started, and the base
        // address below points at port 1, where nothing is expected to listen.
        pelora::test::RecordingServer server;
        if (c.serviceUp) {
            server.on("POST", "/app/user/refresh",
                      [&](const auto&, httplib::Response& res) { envelope(res, c.status, c.code, "no"); });
            server.start();
        }
        // A fresh client per case replaces the fixture's client, so headers from an earlier case
        // do not carry over.
        client = std::make_shared<pelora::net::HttpClient>();
        const QString base = c.serviceUp ? server.baseUrl() : QStringLiteral("https://127.0.0.1:1");
        pelora::net::configureHttpClient(client, {base, QStringLiteral("1.0.0"), store});
        storeSignIn();
        // An extra cached entry shows that erasing covers the whole store, not only the sign-in
        // keys.
        store->entries["warranty"] = "1700000000000";
        pelora::test::AuthEvents seen;
        seen.listen();
        AuthDependencies deps{client, store, base, [] { return 0ms; }, 0ms};
        auto auth = OrvoAuthPlatformImpl::create(deps);
        // The longer timeout leaves room for the connection attempt to fail.
        ASSERT_TRUE(runUntil([&] { return !seen.seen.empty(); }, 20000));
        EXPECT_EQ(seen.seen, std::vector<QString>{"error"});
        EXPECT_EQ(store->entries.empty(), c.erased);
        ASSERT_TRUE(auth->currentUser());
        // After the error the current user is still the provisional one, with an empty uid.
        EXPECT_EQ(auth->currentUser()->values().value("uid"), "") << "the provisional user stays";
    }
}

TEST_F(AuthSessionTest, ProvisionalUserIsNotReplayedButAConfirmedOneIs) {
    std::atomic<bool> arrived{false}, release{false};
    service.on("POST", "/app/user/refresh", [&](const auto&, httplib::Response& res) {
        arrived = true;
        while (!release) std::this_thread::sleep_for(5ms);
        res.set_header("authorization", "A2");
        envelope(res, 200, 20000, "ok");
    });
    startService();
    storeSignIn();
    auto platform = createAuth();
    OrvoAuth auth(QStringLiteral("Pelora"), platform);
    // Attaches the listener only once the refresh is pending, so it sees the provisional state.
    ASSERT_TRUE(runUntil([&] { return arrived.load(); }));
    std::vector<QString> early;
    auto duringRefresh = auth.authStateChanges().listen([&](const std::optional<pelora::auth::OrvoUser>& u) {
        early.push_back(u ? u->uid() : QStringLiteral("none"));
    });
    QTest::qWait(50);
    EXPECT_TRUE(early.empty()) << "a provisional user (empty uid) is not delivered";
    release = true;
    ASSERT_TRUE(runUntil([&] { return !early.empty(); }));
    // Once released, the confirmed user is the first and only delivery.
    EXPECT_EQ(early, std::vector<QString>{"42"});

    // A later listener of the platform's stream gets the confirmed user at once.
    std::vector<QString> late;
    // A listener attached after confirmation gets the current user at once.
    auto afterwards = platform->authStateChanges().listen(
        [&](const std::shared_ptr<pelora::auth::OrvoUserPlatform>& u) {
            late.push_back(u->values().value("uid").toString());
        });
    ASSERT_TRUE(runUntil([&] { return !late.empty(); }));
    EXPECT_EQ(late, std::vector<QString>{"42"});
}

TEST_F(AuthSessionTest, SignInStoresTheEntriesInOrderAndSetsTheHeader) {
    service.on("POST", "/app/user/login", [](const auto&, httplib::Response& res) {
        res.set_header("authorization", "A1");
        res.set_header("refresh_token", "R1");
        // Tokens come in response headers and user data in the body; the user id 12 becomes uid
        // "12".
        envelope(res, 200, 20000, "ok", R"({"userId":12,"nickname":"Anna"})");
    });
    startService();
    events.listen();
    auto auth = createAuth();
    const auto credential = waitForTask(auth->signInWithEmailAndPassword("anna@example.com", "secret12"));
    ASSERT_TRUE(credential.user());
    EXPECT_EQ(credential.user()->uid(), "12");
    EXPECT_EQ(credential.credential()->providerId(), "Pelora");
    EXPECT_FALSE(credential.additionalUserInfo());
    std::vector<QString> writes;
    // Keeps only writes and deletes from the call log, to check their order.
    for (const auto& call : store->calls)
        if (call.startsWith("write") || call.startsWith("delete")) writes.push_back(call);
    EXPECT_EQ(writes, (std::vector<QString>{"write authorization", "write refreshToken", "write email",
                                            "write uid", "write nickname"}));
    EXPECT_EQ(client->options().headers.value("authorization"), "A1");
    ASSERT_TRUE(runUntil([&] { return !events.seen.empty(); }));
    EXPECT_EQ(events.seen.back(), "12");
}

TEST_F(AuthSessionTest, SignInWithoutDataDeletesTheUidSoTheNextStartIsSignedOut) {
    service.on("POST", "/app/user/login", [](const auto&, httplib::Response& res) {
        res.set_header("refresh_token", "R1");
        // A successful login with a refresh token but no user data and no authorization header.
        envelope(res, 200, 20000, "ok");
    });
    startService();
    store->entries["uid"] = "old";
    auto auth = createAuth();
    waitForTask(auth->signInWithEmailAndPassword("anna@example.com", "secret12"));
    // Deleting the old uid leaves an incomplete sign-in, which the next start reports as "none".
    EXPECT_FALSE(store->entries.count("uid"));
    EXPECT_FALSE(store->entries.count("authorization"));
    EXPECT_FALSE(client->options().headers.contains("authorization")) << "no token, no header";
}

TEST_F(AuthSessionTest, FailedSignInThrowsTheServiceCodeAndStoresNothing) {
    service.on("POST", "/app/user/login",
               [](const auto&, httplib::Response& res) { envelope(res, 200, 30301, "wrong"); });
    startService();
    auto auth = createAuth();
    try {
        waitForTask(auth->signInWithEmailAndPassword("anna@example.com", "bad"));
        FAIL() << "sign-in succeeded";
    } catch (const pelora::net::OrvoApiException& e) {
        EXPECT_EQ(e.code(), 30301);
    }
    // A failed sign-in writes nothing to the store.
    EXPECT_TRUE(store->entries.empty());
}

TEST_F(AuthSessionTest, RegistrationDerivesTheNicknameAndLeavesStoreAndUserAlone) {
    service.on("POST", "/app/user/register",
               [](const auto&, httplib::Response& res) { envelope(res, 200, 20000, "ok"); });
    startService();
    auto auth = createAuth();
    client->options().headers.set("authorization", "stale");
    store->entries["email"] = "before@example.com";
    // The nickname is the part before the at sign, or the whole address when there is none.
    for (const auto& [address, nickname] : {std::pair{"anna@example.com", "anna"},
                                            std::pair{"no-at-sign", "no-at-sign"}}) {
        const auto credential = waitForTask(auth->createUserWithEmailAndPassword(address, "secret12"));
        EXPECT_EQ(credential.user()->displayName(), nickname);
    }
    const auto requests = service.requests("/app/user/register");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/app/user/register?email=anna%40example.com&nickname=anna&password=secret12");
    // The recorder reports a missing header as "<absent>": the stale authorization header is not
    // sent with registration.
    EXPECT_EQ(requests[0].header("authorization"), "<absent>");
    EXPECT_EQ(requests[1].target, "/app/user/register?email=no-at-sign&nickname=no-at-sign&password=secret12");
    EXPECT_TRUE(store->entries.empty());
    EXPECT_FALSE(auth->currentUser()) << "registration does not sign in";
}

TEST_F(AuthSessionTest, SignOutClearsUserStoreAndHeaderAndSendsNone) {
    startService();
    events.listen();
    auto auth = createAuth();
    // Includes non-sign-in entries to show that sign-out removes everything.
    store->entries = {{"refreshToken", "R"}, {"warranty", "1"}, {"remark", "true"}};
    client->options().headers.set("authorization", "A1");
    waitForTask(auth->signOut());
    EXPECT_FALSE(auth->currentUser());
    EXPECT_TRUE(store->entries.empty()) << "the warranty cache goes too";
    EXPECT_FALSE(client->options().headers.contains("authorization"));
    ASSERT_TRUE(runUntil([&] { return !events.seen.empty(); }));
    EXPECT_EQ(events.seen.back(), "none");
    // Sign-out is purely local: no request reaches the service.
    EXPECT_TRUE(service.requests().empty()) << "signing out sends nothing";
}

TEST(SignOutWait, IsZeroOneOrTwoSeconds) {
    std::set<long long> seen;
    // Over 200 draws the set must hold exactly these three millisecond values and nothing else.
    for (int i = 0; i < 200; ++i) seen.insert(pelora::auth::randomSignOutWait().count());
    EXPECT_EQ(seen, (std::set<long long>{0, 1000, 2000}));
}

TEST_F(AuthSessionTest, UnreadableKeyStoreAtStartupSendsAnErrorInsteadOfStayingUnknown) {
    startService();
    events.listen();
    // Makes the store fail, so start-up cannot read the stored sign-in.
    store->failWith = pelora::platform::SecureStoreError("locked");
    auto auth = createAuth();
    ASSERT_TRUE(runUntil([&] { return !events.seen.empty(); }));
    // Exactly one event: the read failure is published as an error rather than leaving the state
    // unknown.
    EXPECT_EQ(events.seen, std::vector<QString>{"error"});
}

}  // namespace
