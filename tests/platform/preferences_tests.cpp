/*
 * Tests the preferences store against its real settings file, which sits in a scratch location
 * because of the temporary HOME and test mode set up in main. Stores come from createPreferences,
 * and their asynchronous getters and setters are run to completion with waitForTask. All tests in
 * the process share that one file. The first test expects theme_mode and launch_at_startup to be
 * unset, so no earlier test may set them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "fakes/wait_for.h"
#include "platform/preferences.h"

namespace pelora::platform {
namespace {

using test::waitForTask;

// main() points HOME at a temporary directory and enables Qt's test mode, so
// the file lands below HOME/.qttest/config.
QString settingsFile() {
    // With test mode on, this location lies below the temporary home; the store's file is expected
    // under the organization folder there.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return dir + QStringLiteral("/ORVO/Pelora.conf");
}

TEST(Preferences, RoundTripsTextAndFlagsThroughTheUsersConfigFile) {
    // Guards against touching the real configuration: the file path must lie inside the temporary
    // home.
    ASSERT_TRUE(settingsFile().startsWith(QDir::homePath() + QLatin1Char('/')))
        << settingsFile().toStdString();
    auto prefs = createPreferences();
    EXPECT_EQ(waitForTask(prefs->getString(QStringLiteral("theme_mode"))), std::nullopt);
    EXPECT_EQ(waitForTask(prefs->getBool(QStringLiteral("launch_at_startup"))), std::nullopt);

    waitForTask(prefs->setString(QStringLiteral("theme_mode"), QStringLiteral("dark")));
    waitForTask(prefs->setString(QStringLiteral("language"), QStringLiteral("zh_Hans_CN")));
    waitForTask(prefs->setBool(QStringLiteral("launch_at_startup"), false));

    // A new store (as on the next start) reads what is on disk.
    auto again = createPreferences();
    EXPECT_EQ(waitForTask(again->getString(QStringLiteral("theme_mode"))), QStringLiteral("dark"));
    EXPECT_EQ(waitForTask(again->getString(QStringLiteral("language"))),
              QStringLiteral("zh_Hans_CN"));
    EXPECT_EQ(waitForTask(again->getBool(QStringLiteral("launch_at_startup"))), false);

    waitForTask(again->setBool(QStringLiteral("launch_at_startup"), true));
    // The first store sees a value written through the second, so reads are not served from a
    // stale copy held by each instance.
    EXPECT_EQ(waitForTask(prefs->getBool(QStringLiteral("launch_at_startup"))), true);

    QFile file(settingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // The file is read directly to show that the value is on disk as key=value text, not only
    // readable back through the store.
    EXPECT_TRUE(content.contains("theme_mode=dark")) << content.toStdString();
}

// Each text is written and then read through a fresh store, so it passes through the file. Even a
// null QString must come back as a present value, not as absent.
TEST(Preferences, TextComesBackExactlyAsWritten) {
    // Texts that INI files or QSettings treat specially.
    const QString texts[] = {QString(),
                             QStringLiteral("a, b"),
                             QStringLiteral("@Invalid()"),
                             QStringLiteral("\"quoted\" ; # = [x]"),
                             QStringLiteral("中文 ümlaut"),
                             QStringLiteral(" padded ")};
    auto prefs = createPreferences();
    for (const QString& text : texts) {
        waitForTask(prefs->setString(QStringLiteral("language"), text));
        const auto read = waitForTask(createPreferences()->getString(QStringLiteral("language")));
        ASSERT_TRUE(read.has_value()) << text.toStdString();
        EXPECT_EQ(*read, text);
    }
}

// A stored string is read as a flag only when it is flag text: "yes" gives no value and no
// exception, while "true" gives true.
TEST(Preferences, TextThatIsNoFlagReadsAsNoFlag) {
    auto prefs = createPreferences();
    waitForTask(prefs->setString(QStringLiteral("odd_flag"), QStringLiteral("yes")));
    EXPECT_EQ(waitForTask(prefs->getBool(QStringLiteral("odd_flag"))), std::nullopt);
    waitForTask(prefs->setString(QStringLiteral("odd_flag"), QStringLiteral("true")));
    EXPECT_EQ(waitForTask(prefs->getBool(QStringLiteral("odd_flag"))), true);
}

// After a failed write the same store must still work: once the blocking directory is gone, the
// next write succeeds and a fresh store reads "blue".
TEST(Preferences, AFailedWriteThrowsAndLaterWritesStillWork) {
    auto prefs = createPreferences();
    // Writes first so the file exists and QFile::remove can succeed.
    waitForTask(prefs->setString(QStringLiteral("accent_color"), QStringLiteral("teal")));

    // A directory where the file should be: the file cannot be replaced.
    ASSERT_TRUE(QFile::remove(settingsFile()));
    // A directory at the file's own path makes the next write fail with PreferencesError.
    ASSERT_TRUE(QDir().mkpath(settingsFile()));
    EXPECT_THROW(
        waitForTask(prefs->setString(QStringLiteral("accent_color"), QStringLiteral("red"))),
        PreferencesError);

    ASSERT_TRUE(QDir(settingsFile()).removeRecursively());
    EXPECT_NO_THROW(
        waitForTask(prefs->setString(QStringLiteral("accent_color"), QStringLiteral("blue"))));
    EXPECT_EQ(waitForTask(createPreferences()->getString(QStringLiteral("accent_color"))),
              QStringLiteral("blue"));
}

}  // namespace
}  // namespace pelora::platform
