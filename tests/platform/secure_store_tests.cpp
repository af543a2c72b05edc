// Runs against the real key store: start through scripts/with-private-keyring,
// which provides a private session bus with an unlocked gnome-keyring.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "fakes/wait_for.h"
#include "platform/secure_store.h"
#include "private_bus.h"

namespace pelora::platform {
namespace {

// First argument that makes main run runWithoutKeyStore instead of the tests; the parent test
// starts its own executable with it.
const char* const kChildFlag = "--no-key-store-child";
// A distinctive value, so that a byte scan of the child's files can find any copy of it.
const QString kSecret = QStringLiteral("s3cr3t-refresh-token-6f1c");

template <typename T>
T await(QCoro::Task<T> task) {
    // waitForTask runs the task to completion and returns its value or throws its error.
    return test::waitForTask(std::move(task));
}

// Fixture for tests on the real key store. Each test starts and ends with eraseAll, so entries
// from other tests or runs do not leak in.
class SecureStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The variable must be exactly "1"; otherwise the test is skipped and never reaches
        // eraseAll on the user's own key store.
        if (qEnvironmentVariable("PELORA_IN_PRIVATE_KEYRING") != QLatin1String("1"))
            GTEST_SKIP() << "needs a private key store: run through scripts/with-private-keyring";
        await(store->eraseAll());
    }
    void TearDown() override {
        // A skipped test did not touch the store in SetUp, so nothing is erased on the way out
        // either.
        if (!IsSkipped()) await(store->eraseAll());
    }

    // Created for every test before SetUp runs, even when the test is then skipped.
    std::shared_ptr<SecureStore> store = createSecureStore();
};

TEST_F(SecureStoreTest, WritesReadsOverwritesAndDeletes) {
    EXPECT_EQ(await(store->read(QStringLiteral("refreshToken"))), std::nullopt);

    await(store->write(QStringLiteral("refreshToken"), QStringLiteral("first")));
    EXPECT_EQ(await(store->read(QStringLiteral("refreshToken"))), QStringLiteral("first"));

    await(store->write(QStringLiteral("refreshToken"), QStringLiteral("zweiter Wert ✓")));
    EXPECT_EQ(await(store->read(QStringLiteral("refreshToken"))), QStringLiteral("zweiter Wert ✓"));

    // Entries are kept apart by key.
    await(store->write(QStringLiteral("email"), QStringLiteral("a@example.com")));
    EXPECT_EQ(await(store->read(QStringLiteral("refreshToken"))), QStringLiteral("zweiter Wert ✓"));

    // Writing nullopt deletes the entry; the other key keeps its value.
    await(store->write(QStringLiteral("refreshToken"), std::nullopt));
    EXPECT_EQ(await(store->read(QStringLiteral("refreshToken"))), std::nullopt);
    EXPECT_EQ(await(store->read(QStringLiteral("email"))), QStringLiteral("a@example.com"));

    // Deleting what is not there is no error.
    EXPECT_NO_THROW(await(store->write(QStringLiteral("refreshToken"), std::nullopt)));
}

// An empty QString is stored and read back as a present empty value, unlike nullopt, which
// deletes.
TEST_F(SecureStoreTest, EmptyTextIsAValueNotADeletion) {
    await(store->write(QStringLiteral("remark"), QString()));
    EXPECT_EQ(await(store->read(QStringLiteral("remark"))), QString());
}

// eraseAll clears exactly the keys in kKnownKeys. A key outside that list survives, and it is
// deleted by hand at the end so it does not stay in the keyring.
TEST_F(SecureStoreTest, EraseAllRemovesEveryKnownKeyAndOnlyThose) {
    for (const char* key : SecureStore::kKnownKeys)
        await(store->write(QString::fromLatin1(key), QStringLiteral("v-") + key));
    await(store->write(QStringLiteral("unrelated"), QStringLiteral("kept")));

    await(store->eraseAll());

    for (const char* key : SecureStore::kKnownKeys)
        EXPECT_EQ(await(store->read(QString::fromLatin1(key))), std::nullopt) << key;
    EXPECT_EQ(await(store->read(QStringLiteral("unrelated"))), QStringLiteral("kept"));
    await(store->write(QStringLiteral("unrelated"), std::nullopt));
}

// Every file below `dir` whose bytes contain `needle` (as UTF-8 or UTF-16).
QStringList filesContaining(const QString& dir, const QString& needle) {
    QStringList found;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // Unreadable files are skipped instead of failing the scan.
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = file.readAll();
        // The needle's UTF-16 code units as raw bytes in host order. The base64 form of its UTF-8
        // bytes is also searched.
        const QByteArray utf16(reinterpret_cast<const char*>(needle.utf16()), needle.size() * 2);
        if (bytes.contains(needle.toUtf8()) || bytes.contains(utf16) ||
            bytes.contains(needle.toUtf8().toBase64()))
            found << file.fileName();
    }
    return found;
}

// Without a reachable key store every operation fails with SecureStoreError and
// nothing lands in the clear. Runs in a child process because the D-Bus
// connections of the key-store libraries are made once per process.
TEST(SecureStoreWithoutKeyStore, FailsClearlyAndWritesNothingInTheClear) {
    struct Case {
        const char* name;
        bool withBareBus;  // a bus without any key store; else no bus at all
    };
    // Two child runs: one with DBUS_SESSION_BUS_ADDRESS pointing at a private bus with no key
    // store on it, and one with no session bus address at all.
    for (const Case c : {Case{"bare bus", true}, Case{"no bus", false}}) {
        SCOPED_TRACE(c.name);
        std::optional<test::PrivateBus> bus;
        if (c.withBareBus) {
            bus.emplace();
            // Without a running daemon the bare-bus case would test the same thing as the no-bus
            // case, so this case stops here.
            ASSERT_FALSE(bus->address().isEmpty()) << "dbus-daemon did not start";
        }

        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removes the variables through which the key-store libraries could find a display, a
        // desktop session, a keyring daemon or the outer session bus.
        for (const char* name :
             {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "GNOME_KEYRING_CONTROL",
              "XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "DESKTOP_SESSION"})
            env.remove(QString::fromLatin1(name));
        if (c.withBareBus) env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus->address());
        // Every per-user location points into the temporary home, so any file the child writes
        // lands where filesContaining scans.
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        // The runtime directory is given only by path, so it is created before the child starts.
        QDir(home.path()).mkpath(QStringLiteral("run"));

        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Runs this same test binary with the child flag. Merged channels collect the child's
        // printf lines and any library messages into one output.
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag)});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAll());
        // Exit code 0 means all three operations threw SecureStoreError. The output must also hold
        // the write's error text, and no file under the home may hold the secret.
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("write failed: key store: cannot write")))
            << output.toStdString();
        EXPECT_EQ(filesContaining(home.path(), kSecret), QStringList());
    }
}

// The child's side: every operation must throw SecureStoreError. Exit code 0
// when they all did.
int runWithoutKeyStore() {
    auto store = createSecureStore();
    int unexpected = 0;
    // Awaits each task and counts a success as unexpected. Only SecureStoreError is caught, so any
    // other exception escapes and terminates the child with a failing status.
    const auto expectFailure = [&](const char* what, auto task) {
        try {
            await(std::move(task));
            std::printf("%s succeeded\n", what);
            ++unexpected;
        } catch (const SecureStoreError& e) {
            std::printf("%s failed: %s\n", what, e.what());
        }
    };
    // The write carries kSecret, which the parent then searches for in the child's files.
    expectFailure("write", store->write(QStringLiteral("refreshToken"), kSecret));
    expectFailure("read", store->read(QStringLiteral("refreshToken")));
    expectFailure("eraseAll", store->eraseAll());
    // Flushes the printed lines into the pipe before returning, so the parent reads them all.
    std::fflush(stdout);
    return unexpected == 0 ? 0 : 1;
}

}  // namespace
}  // namespace pelora::platform

// One executable plays both roles: with the child flag as its first argument it runs
// runWithoutKeyStore and exits with that result; otherwise it runs the Google Test suites. The
// QCoreApplication exists in both roles, before any store is created.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::string(argv[1]) == pelora::platform::kChildFlag)
        return pelora::platform::runWithoutKeyStore();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
