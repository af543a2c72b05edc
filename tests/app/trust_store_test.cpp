/*
 * Tests how bundled certificate authorities are added to the process-wide default TLS
 * configuration. `loadPackagedCertificates` reads certificate keys from an asset manifest and
 * returns the keys it added. `loadDevelopmentCertificates` reads an environment variable.
 * `assetManifestKeys` parses the manifest's top-level keys. Tree-based cases write a manifest and
 * files into the fixture's temporary directory and pass that path as the root. HTTPS cases query a
 * local test server and compare the reply's error before and after loading.
 */
#include "platform/trust_store.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include "pelora/product_settings.h"
#include "platform/asset_manifest.h"
#include "support/test_https_server.h"
#include "support/test_tls.h"

namespace pelora::platform {
namespace {

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only compile in functions returning
// void. On an open failure the test goes on with empty bytes.
QByteArray fileBytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll();
}

QSslCertificate certificateAt(const std::string& path) {
    // `value(0)` yields a null certificate when the data holds no PEM certificate, so callers
    // never index past the end.
    return QSslCertificate::fromData(fileBytes(path), QSsl::Pem).value(0);
}

bool defaultTrusts(const QSslCertificate& certificate) {
    // Looks in the process default configuration, the one the loaders modify, not in a copy taken
    // earlier.
    return QSslConfiguration::defaultConfiguration().caCertificates().contains(certificate);
}

// Every case starts from the process's original trust and leaves it so.
class TrustStoreTest : public ::testing::Test {
protected:
    void SetUp() override { _original = QSslConfiguration::defaultConfiguration(); }
    // Restoring here matters because several cases first expect a handshake failure. Trust left
    // over from an earlier case would make them pass or fail by run order.
    void TearDown() override { QSslConfiguration::setDefaultConfiguration(_original); }

    // GETs `url` with a fresh network access manager (no cached connection
    // or TLS session); returns the reply's error.
    static QNetworkReply::NetworkError get(const std::string& url, QByteArray* body = nullptr) {
        QNetworkAccessManager manager;
        // The reply is parented to nothing here. It is deleted explicitly below, after its error
        // is read.
        QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(QString::fromStdString(url))));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Blocks until `finished` with no timeout, so a request that never completes stalls the
        // test.
        loop.exec();
        if (body) {
            *body = reply->readAll();
        }
        const QNetworkReply::NetworkError error = reply->error();
        delete reply;
        return error;
    }

    static void serveHello(test::TestHttpsServer& server) {
        // The route is registered before `start()`, so the first request already finds it.
        server.server().Get("/hello", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("hello", "text/plain");
        });
        server.start();
    }

    // An asset tree on disk: "AssetManifest.json" with `manifest`, plus files.
    QString writeTree(const QByteArray& manifest,
                      const QList<std::pair<QString, QByteArray>>& files) {
        // A null array means "write no manifest", while an empty but non-null array writes an
        // empty manifest file. The two cases reach the loader differently.
        if (!manifest.isNull()) {
            write("AssetManifest.json", manifest);
        }
        // Files are written independently of the manifest, so a manifest key may lack a file and a
        // file may be absent from the manifest.
        for (const auto& [key, bytes] : files) {
            write(key, bytes);
        }
        return _tree.path();
    }

private:
    void write(const QString& key, const QByteArray& bytes) {
        const QString path = _tree.filePath(key);
        // Creates intermediate directories such as `assets/ca` for nested keys.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // ASSERT in this void helper returns only from `write`. The calling test records the
        // failure and continues.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QSslConfiguration _original;
    // gtest builds a new fixture for each test, so each case gets its own empty tree.
    QTemporaryDir _tree;
};

TEST_F(TrustStoreTest, PackagedTestCaMakesTheTestServerTrusted) {
    test::TestHttpsServer server;
    serveHello(server);
    // Proves the server is not trusted beforehand, so the later success comes from the load alone.
    EXPECT_EQ(get(server.baseUrl() + "/hello"), QNetworkReply::SslHandshakeFailedError);

    // Called with no root, it reads the packaged assets, whose only certificate key is the test
    // CA.
    EXPECT_EQ(loadPackagedCertificates(), QStringList{"assets/ca/pelora_test_ca.pem"});

    QByteArray body;
    EXPECT_EQ(get(server.baseUrl() + "/hello", &body), QNetworkReply::NoError);
    EXPECT_EQ(body, "hello");
}

TEST_F(TrustStoreTest, AServerOfAnotherCaStaysUntrusted) {
    test::TestHttpsServer server(test::TestHttpsServer::Identity::Untrusted);
    serveHello(server);
    // The returned list is ignored; only the resulting trust is checked.
    loadPackagedCertificates();
    EXPECT_EQ(get(server.baseUrl() + "/hello"), QNetworkReply::SslHandshakeFailedError);
}

TEST_F(TrustStoreTest, AddingCertificatesKeepsTheSystemRoots) {
    const QList<QSslCertificate> systemRoots = QSslConfiguration::systemCaCertificates();
    // Without system roots the loop below would pass vacuously, so an empty bundle stops the test.
    ASSERT_FALSE(systemRoots.isEmpty()) << "needs the system's CA bundle (ca-certificates)";
    loadPackagedCertificates();
    const QList<QSslCertificate> trusted =
        QSslConfiguration::defaultConfiguration().caCertificates();
    for (const QSslCertificate& root : systemRoots) {
        ASSERT_TRUE(trusted.contains(root)) << root.subjectDisplayName().toStdString();
    }
}

TEST_F(TrustStoreTest, KeepsTheManifestsOrderAndTakesEveryKeyWithThePrefix) {
    const QByteArray testCa = fileBytes(test::testCaPemPath());
    const QByteArray otherCa = fileBytes(test::untrustedCaPemPath());
    const QByteArray otherCaDer = certificateAt(test::untrustedCaPemPath()).toDer();
    // The logo holds a valid CA but its key lacks the prefix, so it is skipped.
    // `assets/cacerts/root.der` is taken, so the match is on the string `assets/ca`, not on a
    // directory. It is also DER rather than PEM. `z_first` before `a_last` checks that manifest
    // order wins over name order.
    const QString root = writeTree(
        R"({"assets/icon/logo.png": ["assets/icon/logo.png"],
            "assets/ca/z_first.pem": ["assets/ca/z_first.pem"],
            "assets/cacerts/root.der": ["assets/cacerts/root.der"],
            "assets/ca/a_last.pem": ["assets/ca/a_last.pem"]})",
        {{"assets/icon/logo.png", testCa},
         {"assets/ca/z_first.pem", testCa},
         {"assets/cacerts/root.der", otherCaDer},
         {"assets/ca/a_last.pem", otherCa}});

    EXPECT_EQ(
        loadPackagedCertificates(root),
        (QStringList{"assets/ca/z_first.pem", "assets/cacerts/root.der", "assets/ca/a_last.pem"}));
    EXPECT_TRUE(defaultTrusts(certificateAt(test::testCaPemPath())));
    // The untrusted CA arrives twice, through the DER and the PEM key; it only needs to be
    // present.
    EXPECT_TRUE(defaultTrusts(certificateAt(test::untrustedCaPemPath())));
}

TEST_F(TrustStoreTest, SkipsADamagedOrMissingCertificateAndAddsTheNext) {
    QByteArray damaged = fileBytes(test::untrustedCaPemPath());
    // The manifest values are empty arrays, so only keys matter. The damaged and the missing
    // entries are both skipped, and loading continues to `3_good`.
    damaged[damaged.size() / 2] = '!';  // inside the base64 body
    const QString root = writeTree(
        R"({"assets/ca/1_damaged.pem": [], "assets/ca/2_missing.pem": [], "assets/ca/3_good.pem": []})",
        {{"assets/ca/1_damaged.pem", damaged},
         {"assets/ca/3_good.pem", fileBytes(test::testCaPemPath())}});

    // Only keys whose certificate was actually added are returned.
    EXPECT_EQ(loadPackagedCertificates(root), QStringList{"assets/ca/3_good.pem"});
    EXPECT_TRUE(defaultTrusts(certificateAt(test::testCaPemPath())));
    // Shows the damaged PEM contributed nothing at all.
    EXPECT_FALSE(defaultTrusts(certificateAt(test::untrustedCaPemPath())));
}

TEST_F(TrustStoreTest, AddsNothingWithoutAUsableManifest) {
    const QByteArray testCa = fileBytes(test::testCaPemPath());
    const struct {
        const char* name;
        QByteArray manifest;  // null: no manifest file
    } cases[] = {
        {"no certificate keys",
         R"({"assets/icon/logo.png": [], "assets/c": [], "AssetManifest.json": []})"},
        {"malformed", R"({"assets/ca/test.pem": [)"},
        {"not an object", R"(["assets/ca/test.pem"])"},
        {"empty", ""},
        {"missing", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory per case keeps one case's manifest from reaching the next.
        QTemporaryDir tree;
        const QString root = tree.path();
        // A valid certificate sits at `assets/ca/test.pem` in every case, so any load from the
        // directory alone would show up as a change in trust.
        QDir().mkpath(root + "/assets/ca");
        QFile cert(root + "/assets/ca/test.pem");
        ASSERT_TRUE(cert.open(QIODevice::WriteOnly));
        cert.write(testCa);
        cert.close();
        // Same null-versus-empty distinction as in `writeTree`: "empty" writes a zero-byte
        // manifest, "missing" writes none.
        if (!c.manifest.isNull()) {
            QFile manifest(root + "/AssetManifest.json");
            ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
            manifest.write(c.manifest);
        }
        const QList<QSslCertificate> before =
            QSslConfiguration::defaultConfiguration().caCertificates();
        EXPECT_TRUE(loadPackagedCertificates(root).isEmpty());
        // Trust must be unchanged, not merely "nothing returned".
        EXPECT_EQ(QSslConfiguration::defaultConfiguration().caCertificates(), before);
    }
}

TEST_F(TrustStoreTest, DevelopmentCaFileComesFromTheEnvironmentOnlyInDevelopmentBuilds) {
    test::TestHttpsServer server(test::TestHttpsServer::Identity::Untrusted);
    serveHello(server);
    // The variable is set only around the call and unset right after, so it cannot affect later
    // cases.
    qputenv("PELORA_EXTRA_CA_FILE", QByteArray::fromStdString(test::untrustedCaPemPath()));
    loadDevelopmentCertificates();
    qunsetenv("PELORA_EXTRA_CA_FILE");
    // The same code is expected to trust the server only when the build enables development
    // overrides.
    EXPECT_EQ(get(server.baseUrl() + "/hello"), product::kDevelopmentOverrides
                                                    ? QNetworkReply::NoError
                                                    : QNetworkReply::SslHandshakeFailedError);
}

// Nested values are skipped, even when they contain braces, brackets or escaped quotes. Key
// escapes are decoded. A duplicate key is listed once, at its first position. Non-objects,
// trailing commas, trailing text and empty input give no list at all.
TEST(AssetManifestKeys, ReadsKeysInWrittenOrder) {
    const struct {
        const char* json;
        std::optional<QStringList> keys;
    } cases[] = {
        {R"({"b": 1, "a": 2})", QStringList{"b", "a"}},
        {R"( { } )", QStringList{}},
        {R"({"z": {"}": "]", "n": [1, {"x": "\""}]}, "y": "a,b", "x": null, "w": -1.5e3, "v": true})",
         QStringList{"z", "y", "x", "w", "v"}},
        {R"({"esc\"aped\\": [], "\u00fcber": [], "caf\u00e9": []})",
         QStringList{"esc\"aped\\", u8"über", u8"café"}},
        {R"({"dup": 1, "other": 2, "dup": 3})", QStringList{"dup", "other"}},
        {R"(["a", "b"])", std::nullopt},
        {R"({"a": 1,})", std::nullopt},
        {R"({"a": 1} trailing)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(assetManifestKeys(c.json), c.keys);
    }
}

}  // namespace
}  // namespace pelora::platform

int main(int argc, char** argv) {
    // The Qt application object is created first, so the event loops and network access in the
    // tests have a running application.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
