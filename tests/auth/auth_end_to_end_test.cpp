// The account session and warranty service against the real local account
// service over HTTPS, with the real key store (run inside a private D-Bus
// session with an unlocked gnome-keyring).
#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "auth/auth_state_channel.h"
#include "auth/device_providers.h"
#include "core/provider.h"
#include "net/providers.h"
#include "platform/package_info_provider.h"
#include "auth/orvo_auth.h"
#include "auth/orvo_auth_platform_impl.h"
#include "auth/orvo_device_service.h"
#include "auth/warranty_state_channel.h"
#include "core/qt/qt_event_loop.h"
#include "fakes/wait_for.h"
#include "net/http_client.h"
#include "net/http_client_configuration.h"
#include "platform/secure_store.h"
#include "platform/trust_store.h"

using namespace std::chrono_literals;
using pelora::test::waitForTask;

namespace {

// The same identifiers are registered as a warranty below and later reported as the device
// inventory, so the warranty query finds a match.
const QString kUuid = QStringLiteral("4C4C4544-0042-3510-8052-B4C04F4E4D32");
const QString kSerial = QStringLiteral("SN-77");
// Passed as the service's access token lifetime, so the test can wait past expiry in about three
// seconds.
constexpr int kAccessTokenSeconds = 2;

// The account service binary on a free loopback port with its own data
// directory and development CA, stopped when the test ends.
class AccountService {
public:
    AccountService() {
        // Both setup commands run against the same data directory before the server process
        // starts.
        run({"init-dev"});
        run({"add-warranty", "--uuid", kUuid, "--serial", kSerial, "--end", "2027-06-30", "--extended"});
        QTcpServer probe;
        // Listening without a port lets the OS choose a free loopback port. The probe is closed so
        // the service can bind that port.
        probe.listen(QHostAddress::LocalHost);
        port = probe.serverPort();
        probe.close();
        _serve.setProgram(QStringLiteral(PELORA_ACCOUNT_SERVICE_BINARY));
        _serve.setArguments({"serve", "--data-dir", _data.path(), "--port", QString::number(port),
                             "--access-ttl", QString::number(kAccessTokenSeconds), "--argon2-ops", "1",
                             "--argon2-mem-kib", "8"});
        // The service's error output appears in the test log; standard output stays with the
        // process object.
        _serve.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _serve.start();
        // This only means the process launched, not that it accepts connections. Tests poll
        // `accepting()` for that.
        _serve.waitForStarted();
    }
    ~AccountService() {
        _serve.terminate();
        // Gives the process five seconds to exit after `terminate()` before killing it.
        if (!_serve.waitForFinished(5000)) _serve.kill();
    }
    QString baseUrl() const { return QStringLiteral("https://localhost:%1").arg(port); }
    // The CA the service was initialised with; tests add it to trust before any HTTPS request.
    QString caFile() const { return _data.filePath(QStringLiteral("dev-ca.pem")); }
    bool accepting() const {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        // A 200 ms connect attempt, meant to be polled repeatedly by `qWaitFor`.
        return socket.waitForConnected(200);
    }

    quint16 port = 0;

private:
    void run(QStringList arguments) {
        // Appends the data directory so every command works on the same service data.
        arguments << "--data-dir" << _data.path();
        QProcess process;
        process.start(QStringLiteral(PELORA_ACCOUNT_SERVICE_BINARY), arguments);
        // ASSERT in this void helper only returns from `run`. The constructor continues, and the
        // failure is recorded.
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
    // Declared before `_serve`, so it is destroyed after it. The directory outlives the stopped
    // process.
    QTemporaryDir _data;
    QProcess _serve;
};

struct Session {
    // Keeping client and platform together lets a scope end destroy a whole session, which is how
    // the test simulates a restart.
    std::shared_ptr<pelora::net::HttpClient> client;
    std::shared_ptr<pelora::auth::OrvoAuthPlatformImpl> platform;
};

Session startSession(const AccountService& service, std::shared_ptr<pelora::platform::SecureStore> store) {
    Session s;
    s.client = std::make_shared<pelora::net::HttpClient>();
    pelora::net::configureHttpClient(s.client, {service.baseUrl(), QStringLiteral("1.0.0"), store});
    s.platform = pelora::auth::OrvoAuthPlatformImpl::create(
        {s.client, store, service.baseUrl(), [] { return 0ms; }, 200ms});
    return s;
}

TEST(AuthEndToEnd, RegisterSignInRestartRefreshExpiredTokenAndSignOut) {
    pelora::core::QtEventLoop loop;
    // Registered before any session object exists, and cleared at the end before the loop is
    // destroyed.
    pelora::core::setMainLoop(&loop);
    AccountService service;
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.accepting(); }, 10000));
    ASSERT_TRUE(pelora::platform::addTrustedCertificatesFromFile(service.caFile()));
    auto store = pelora::platform::createSecureStore();
    // Starts from an empty key store, so entries from an earlier run cannot make the first run
    // look signed in.
    waitForTask(store->eraseAll());

    std::vector<QString> states;
    auto listening = pelora::auth::authStateChannel().listen(
        {[&](const pelora::core::ValueWrapper<std::shared_ptr<pelora::auth::OrvoUserPlatform>>& e) {
             // An empty wrapper or a null user is recorded as "none".
             states.push_back(e.value && *e.value ? (*e.value)->values().value("uid").toString() : "none");
         },
         [&](std::exception_ptr) { states.push_back("error"); }});

    // A first run: nothing stored, so signed out; register, then sign in.
    const QString email = QStringLiteral("anna@example.com"), password = QStringLiteral("correct horse");
    QString uid;
    {
        // The inner scope destroys this session before the restart below.
        auto first = startSession(service, store);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !states.empty(); }, 5000));
        EXPECT_EQ(states.back(), "none");
        pelora::auth::OrvoAuth auth(QStringLiteral("Pelora"), first.platform);
        waitForTask(auth.createUserWithEmailAndPassword(email, password));
        EXPECT_FALSE(waitForTask(store->read("refreshToken"))) << "registration does not sign in";
        const auto credential = waitForTask(
            auth.signInWithCredential(pelora::auth::OrvoEmailAuthProvider::credential(email, password)));
        // The uid is kept to check that the restart restores the same user.
        uid = credential.user()->uid();
        EXPECT_FALSE(uid.isEmpty());
        EXPECT_EQ(waitForTask(store->read("email")), email);
        EXPECT_TRUE(waitForTask(store->read("refreshToken")));
        // The nickname is the part of the email before the at sign.
        EXPECT_EQ(waitForTask(store->read("nickname")), "anna");
    }

    // A restart: new session objects come back signed in through the start-up refresh.
    states.clear();
    auto second = startSession(service, store);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !states.empty(); }, 10000));
    // Exactly one event: the restored user arrives without a "none" first.
    EXPECT_EQ(states, std::vector<QString>{uid});
    const auto tokenAfterStart = waitForTask(store->read("authorization"));
    ASSERT_TRUE(tokenAfterStart);
    EXPECT_EQ(second.client->options().headers.value("authorization"), tokenAfterStart);

    // The access token expires; the warranty query is answered after the
    // refresh stage renewed it.
    QTest::qWait((kAccessTokenSeconds + 1) * 1000);
    std::vector<std::optional<pelora::auth::Warranty>> warranties;
    auto warrantyEvents = pelora::auth::warrantyStateChannel().listen(
        {[&](const pelora::core::ValueWrapper<pelora::auth::Warranty>& e) { warranties.push_back(e.value); },
         [](std::exception_ptr) {}});
    pelora::sysinfo::WmiWin32Properties inventory;
    inventory.computerSystemProductUUID = kUuid.toStdString();
    inventory.biosSerialNumber = kSerial.toStdString();
    // Creating the device service with a ready inventory starts the warranty query; nothing else
    // triggers it.
    auto device = pelora::auth::OrvoDeviceService::create(
        {second.client, store, service.baseUrl(),
         [inventory] { return pelora::core::Future<pelora::sysinfo::WmiWin32Properties>::ready(inventory); }});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !warranties.empty(); }, 10000));
    ASSERT_TRUE(warranties[0]);
    EXPECT_TRUE(warranties[0]->remake);
    EXPECT_EQ(warranties[0]->date, 1814313600000);  // 2027-06-30T00:00:00Z
    const auto renewed = waitForTask(store->read("authorization"));
    ASSERT_TRUE(renewed);
    // A different stored token proves the refresh stage ran after expiry.
    EXPECT_NE(renewed, tokenAfterStart) << "the refresh stage stored a new access token";
    EXPECT_EQ(second.client->options().headers.value("authorization"), renewed);

    // Sign out: the whole store is empty afterwards.
    pelora::auth::OrvoAuth auth(QStringLiteral("Pelora"), second.platform);
    waitForTask(auth.signOut());
    // The device service is cleared as well, so every known key can be checked for emptiness.
    device->clear();
    for (const char* key : pelora::platform::SecureStore::kKnownKeys)
        EXPECT_FALSE(waitForTask(store->read(QString::fromLatin1(key)))) << key;
    EXPECT_FALSE(second.client->options().headers.contains("authorization"));
    // Detached before the local loop goes out of scope.
    pelora::core::setMainLoop(nullptr);
}

// The providers as the app wires them: the warranty state is loading, then
// the answer; refreshing the service shows loading again, then the new answer.
TEST(AuthEndToEnd, WarrantyStateProviderShowsLoadingThenTheResultAgainAfterRefresh) {
    pelora::core::QtEventLoop loop;
    pelora::core::setMainLoop(&loop);
    AccountService service;
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.accepting(); }, 10000));
    ASSERT_TRUE(pelora::platform::addTrustedCertificatesFromFile(service.caFile()));
    // The providers take the service address from this variable; it is removed at the end of the
    // test.
    qputenv("PELORA_ACCOUNT_SERVICE_URL", service.baseUrl().toUtf8());
    {
        pelora::core::ProviderContainer container;
        // The client is configured again once the package information is
        // there, which rebuilds the service; let that happen first.
        auto client = container.watch(pelora::net::dioProvider, [](const auto&) {});
        auto packageInfo = container.watch(pelora::platform::packageInfoProvider, [](const auto&) {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return packageInfo.read().hasData(); }, 5000));
        std::vector<QString> states;
        auto describe = [](const pelora::core::AsyncValue<std::optional<pelora::auth::Warranty>>& v) {
            return v.when([](const auto& w) { return w ? w->toString() : QStringLiteral("none"); },
                          [](std::exception_ptr) { return QStringLiteral("error"); },
                          [] { return QStringLiteral("loading"); });
        };
        auto watching = container.watch(pelora::auth::deviceWarrantyStateProvider,
                                        [&](const auto& v) { states.push_back(describe(v)); });
        // Records the value at watch time, which the expected list shows as "loading"; the
        // listener adds every later change.
        states.push_back(describe(watching.read()));
        // Without a sign-in the service answers 30308: no stored copy, so no warranty.
        ASSERT_TRUE(QTest::qWaitFor([&] { return states.size() >= 2; }, 20000));
        // Gives any stray extra event time to arrive, so the exact-list check at the end would
        // catch it.
        QTest::qWait(200);
        // Rebuilding the device service should pass through "loading" again before the new answer.
        container.refresh(pelora::auth::deviceServiceProvider);
        ASSERT_TRUE(QTest::qWaitFor([&] { return states.size() >= 4; }, 20000));
        QTest::qWait(200);
        EXPECT_EQ(states, (std::vector<QString>{"loading", "none", "loading", "none"}));
    }
    qunsetenv("PELORA_ACCOUNT_SERVICE_URL");
    pelora::core::setMainLoop(nullptr);
}

}  // namespace
