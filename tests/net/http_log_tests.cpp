/*
 * Tests what the HTTP stack writes to the "pelora.net.http" log category. LogCapture turns on that
 * category's debug output and installs a Qt message handler that collects its messages while the
 * capture lives. The fixture's client sends real requests to a local recording server. The tests
 * check that passwords and tokens appear only masked, that maskedText also masks Qt error texts
 * quoting the URL, and that configuring the client twice neither doubles interceptors nor doubles
 * log lines.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <cstdio>

#include "net/client_fixture.h"
#include "net/device_service.h"
#include "net/log_interceptor.h"
#include "net/refresh_token_interceptor.h"
#include "fakes/wait_for.h"
#include "net/secret_mask.h"
#include "net/user_service.h"

using namespace pelora::net;
using namespace pelora::test;

namespace {

// Everything written to the "pelora.net.http" category while it lives.
class LogCapture {
public:
    // The filter rule must be set, or debug messages of the category are dropped before any
    // handler sees them; setFilterRules replaces any rules set before.
    LogCapture() {
        QLoggingCategory::setFilterRules(QStringLiteral("pelora.net.http.debug=true"));
        // The handler is static, so it reaches this instance through a static pointer; only one
        // capture can collect at a time.
        _entries = &_captured;
        // The previous handler is kept only to be restored in the destructor.
        _previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        // Restores the handler first; clearing the pointer afterwards makes any late call of
        // handle a no-op.
        qInstallMessageHandler(_previous);
        _entries = nullptr;
    }
    const QStringList& entries() const { return _captured; }
    // Each matching entry adds the bool as 0 or 1.
    int count(const QString& prefix) const {
        int n = 0;
        for (const auto& e : _captured) n += e.startsWith(prefix);
        return n;
    }

private:
    // Messages of other categories are neither stored nor forwarded to the previous handler, so
    // they do not appear while a capture lives.
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (_entries && context.category && QByteArray(context.category) == "pelora.net.http")
            _entries->append(message);
    }
    // Shared by every instance and cleared in the destructor, so the handler stores nothing when
    // no capture is live.
    static inline QStringList* _entries = nullptr;
    QStringList _captured;
    QtMessageHandler _previous = nullptr;
};

class HttpLogTest : public ClientFixture {};

// Every secret of a sign-in, a token refresh and failures, in the query, in
// request and response headers and in error texts, appears only masked.
TEST_F(HttpLogTest, SecretsAppearOnlyMasked) {
    // "S3cret" alone is listed so that even a partly masked password counts as a leak.
    const QStringList secrets{"S3cret pass&word", "access-AAA", "refresh-RRR", "access-NEW",
                              "S3cret"};
    // Tokens come back in response headers; the lowercase and capitalised header names are both
    // expected masked below.
    server->on("POST", "/app/user/login", [](const RecordedRequest&, httplib::Response& res) {
        res.set_header("authorization", "access-AAA");
        res.set_header("refresh_token", "refresh-RRR");
        envelope(res, 200, 20000, "ok", R"({"userId":7,"nickname":"anna"})");
    });
    server->on("POST", "/app/user/refresh", [](const RecordedRequest&, httplib::Response& res) {
        res.set_header("Authorization", "access-NEW");
        envelope(res, 200, 20000, "ok");
    });
    // An error page that echoes the target, query included, so the password would reach error
    // texts unless masked.
    server->on("POST", "/app/user/register", [](const RecordedRequest& r, httplib::Response& res) {
        // An error page that quotes the request, query included.
        res.status = 500;
        res.set_content("<html>failed: " + r.target + "</html>", "text/html");
    });
    // Only the refreshed token is accepted. The first call, with access-AAA, gets 401 and 30306,
    // which sends it through refresh and repeat.
    server->on("GET", "/app/device/U/warranty",
               [](const RecordedRequest& r, httplib::Response& res) {
                   if (r.header("authorization") == "access-NEW")
                       envelope(res, 200, 20000, "ok", R"({"date":1,"remark":true})");
                   else
                       envelope(res, 401, 30306, "expired");
               });
    server->start();
    configure(server->baseUrl());
    // The refresh request takes its refresh token from the store.
    store->entries = {{"refreshToken", "refresh-RRR"}};
    client->options().headers.set("authorization", "access-AAA");
    UserService users(client, server->baseUrl());

    // Capturing starts after setup, so only the four calls below are logged.
    LogCapture log;
    waitForTask(users.login("anna@x.org", "S3cret pass&word"));
    EXPECT_THROW(waitForTask(users.registerUser("anna@x.org", "anna", "S3cret pass&word")), HttpError);
    waitForTask(DeviceService(client, server->baseUrl())
                .getWarranty("U", "S"));  // expires, refreshes, repeats
    // A broken connection: the network stack's own error text.
    EXPECT_THROW(waitForTask(UserService(client, QStringLiteral("https://127.0.0.1:1"))
                             .login("anna@x.org", "S3cret pass&word")),
                 HttpError);

    // All entries are joined so that a secret split across entries is still found.
    const QString all = log.entries().join(u'\n');
    for (const auto& secret : secrets) EXPECT_FALSE(all.contains(secret)) << secret.toStdString();
    EXPECT_TRUE(all.contains("password=******"));
    EXPECT_TRUE(all.contains("authorization: ******"));
    EXPECT_TRUE(all.contains("refresh_token: ******"));
    EXPECT_TRUE(all.contains("Authorization: ******"));
    // The email is not a secret and stays readable with "@" percent-encoded, which shows the
    // masking is limited to the password parameter.
    EXPECT_TRUE(all.contains("email=anna%40x.org"));
    // Shown for the record: this is what a developer sees.
    std::printf("%s\n", qPrintable(all));
}

// Qt's network error texts quote the request URL, and this checks that the password is masked in
// each textual form of it.
TEST(SecretMaskTest, MasksQtErrorTextsThatQuoteTheAddress) {
    RequestOptions options;
    options.baseUrl = "https://h";
    options.path = "/app/user/login";
    // The password holds a space, a percent sign, a non-ASCII letter and an ampersand, so each URL
    // form writes it differently.
    options.queryParameters = {{"email", "e"}, {"password", "p w%ü&x"}};
    const QUrl url = options.uri();
    for (const QString& form :
         {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()}) {
        const QString qtText = "Error transferring " + form + " - server replied: Unauthorized";
        const QString masked = maskedText(qtText);
        // Looks for encoded fragments of the password: the space as "+" or literal, and "ü" as
        // "%C3%BC".
        EXPECT_FALSE(masked.contains("p+w") || masked.contains("p w") || masked.contains("%C3%BC"))
            << masked.toStdString();
        EXPECT_TRUE(masked.contains("password=******")) << masked.toStdString();
        EXPECT_TRUE(masked.contains("email=e"));
    }
}

// Configuring an already configured client must update the version and keep headers and
// interceptors as they are.
TEST_F(HttpLogTest, ConfiguredTwiceKeepsTwoStagesAndLogsAnErrorOnce) {
    server->on("GET", "/app/user/mail",
               [](const RecordedRequest&, httplib::Response& res) { res.status = 500; });
    server->start();
    // Without a version the App-Info header reads "Pelora / …".
    configure(server->baseUrl(), std::nullopt);
    const QString before = *client->options().headers.value("App-Info");
    // Set between the two calls to show the second configure keeps existing headers.
    client->options().headers.set("authorization", "signed-in");
    configure(server->baseUrl(), QStringLiteral("2.3.4"));
    const QString after = *client->options().headers.value("App-Info");

    EXPECT_TRUE(before.startsWith("Pelora / "));
    // The version is inserted after "Pelora" and the rest stays as it was; for example "Pelora /
    // X" becomes "Pelora 2.3.4 / X".
    EXPECT_EQ(after, "Pelora 2.3.4" + before.mid(QStringLiteral("Pelora").size()));
    EXPECT_EQ(client->options().headers.value("authorization"), "signed-in");
    EXPECT_EQ(client->options().headers.value("Vendor"), "ORVO");
    // Two interceptors, not four, with refresh ahead of logging.
    ASSERT_EQ(client->interceptors().size(), 2u);
    EXPECT_TRUE(dynamic_cast<RefreshTokenInterceptor*>(client->interceptors()[0].get()));
    EXPECT_TRUE(dynamic_cast<LogInterceptor*>(client->interceptors()[1].get()));

    LogCapture log;
    EXPECT_THROW(waitForTask(UserService(client, server->baseUrl()).sendPasswordResetEmail("e")),
                 HttpError);
    // A duplicated log interceptor would write each of these lines twice.
    EXPECT_EQ(log.count("*** Request"), 1);
    EXPECT_EQ(log.count("*** HttpError"), 1);
}

}  // namespace
