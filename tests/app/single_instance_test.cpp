// The single-instance guard between real processes (single_instance_probe),
// each test in a runtime directory of its own.
#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

namespace pelora::platform {
namespace {

// Generous bounds that only stop a hung test; nothing waits for them to pass.
constexpr int kHangMs = 15000;

class SingleInstanceTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto& process : _processes) {
            process->kill();
            process->waitForFinished(kHangMs);
        }
    }

    QProcess& start(const QStringList& arguments = {}) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", _runtimeDir.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(PELORA_SINGLE_INSTANCE_PROBE, arguments);
        EXPECT_TRUE(process->waitForStarted(kHangMs));
        _processes.push_back(std::move(process));
        return *_processes.back();
    }

    // The next line the probe reports ("" if it ends without one).
    static QByteArray nextLine(QProcess& process) {
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(kHangMs)) {
                return {};
            }
        }
        return process.readLine().trimmed();
    }

    // A first instance, checked to be listening with a minimised window.
    QProcess& startFirst() {
        QProcess& first = start();
        EXPECT_EQ(nextLine(first), "role first");
        EXPECT_EQ(nextLine(first), "window minimized");
        return first;
    }

    static void expectEndsAsSecond(QProcess& second) {
        ASSERT_TRUE(second.waitForFinished(kHangMs));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_EQ(nextLine(second), "role second");
    }

    // Writes raw bytes to the instance's socket and closes, as a foreign peer would.
    void sendRaw(const QByteArray& bytes) {
        QLocalSocket socket;
        connectAndWrite(socket, bytes);
        socket.disconnectFromServer();
    }

    // Writes raw bytes and expects the instance to close the connection.
    void sendExpectingClose(const QByteArray& bytes) {
        QLocalSocket socket;
        connectAndWrite(socket, bytes);
        EXPECT_TRUE(socket.state() == QLocalSocket::UnconnectedState ||
                    socket.waitForDisconnected(kHangMs));
    }

    QString socketPath() const { return QDir(_runtimeDir.path()).filePath("Pelora"); }

private:
    void connectAndWrite(QLocalSocket& socket, const QByteArray& bytes) {
        socket.connectToServer(socketPath());
        ASSERT_TRUE(socket.waitForConnected(kHangMs));
        socket.write(bytes);
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kHangMs)) {
        }
    }

    QTemporaryDir _runtimeDir;  // private (0700), as Qt requires of a runtime directory
    std::vector<std::unique_ptr<QProcess>> _processes;
};

TEST_F(SingleInstanceTest, SecondStartHandsItsArgumentsToTheFirstAndEnds) {
    QProcess& first = startFirst();

    QProcess& second = start({"--flag", "ünïcode ✓", "", "two words", R"(q"uote\)"});
    expectEndsAsSecond(second);

    EXPECT_EQ(nextLine(first),
              QByteArray(R"(args ["--flag","ünïcode ✓","","two words","q\"uote\\"])"));
    EXPECT_EQ(nextLine(first), "window restored");
    EXPECT_EQ(first.state(), QProcess::Running);

    QProcess& third = start();
    expectEndsAsSecond(third);
    EXPECT_EQ(nextLine(first), "args []");
}

TEST_F(SingleInstanceTest, IgnoresWhatIsNotAnArgumentList) {
    QProcess& first = startFirst();
    for (const QByteArray& garbage :
         {QByteArray("not json"), QByteArray(R"({"args": ["a"]})"), QByteArray(R"(["a", 1])"),
          QByteArray(R"("a")"), QByteArray(), QByteArray("\xff\xfe[\"a\"]")}) {
        sendRaw(garbage);
    }
    expectEndsAsSecond(start({"after garbage"}));
    // The garbage left no line: the next one is the real start's.
    EXPECT_EQ(nextLine(first), R"(args ["after garbage"])");
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, DropsMessagesAboveTheLimit) {
    QProcess& first = startFirst();
    // ["xxx…"]: 4 bytes of JSON around the text.
    const auto message = [](qsizetype size) { return "[\"" + QByteArray(size - 4, 'x') + "\"]"; };

    sendExpectingClose(message(SingleInstanceGuard::kMaxMessageBytes + 1));
    sendRaw(message(SingleInstanceGuard::kMaxMessageBytes));

    EXPECT_EQ(nextLine(first),
              "args [\"" + QByteArray(SingleInstanceGuard::kMaxMessageBytes - 4, 'x') + "\"]");
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, SocketOfACrashedInstanceDoesNotBlockTheNextStart) {
    QProcess& crashed = startFirst();
    ::kill(static_cast<pid_t>(crashed.processId()), SIGKILL);
    ASSERT_TRUE(crashed.waitForFinished(kHangMs));
    ASSERT_TRUE(QFileInfo::exists(socketPath()));

    QProcess& first = startFirst();
    expectEndsAsSecond(start({"hello"}));
    EXPECT_EQ(nextLine(first), R"(args ["hello"])");
}

TEST_F(SingleInstanceTest, RunsWithoutTheGuardWhenTheSocketCannotBeCreated) {
    ASSERT_TRUE(QDir().mkpath(socketPath()));  // a directory where the socket would go
    QProcess& unguarded = start();
    EXPECT_EQ(nextLine(unguarded), "role unguarded");
    EXPECT_EQ(nextLine(unguarded), "window minimized");
    EXPECT_EQ(unguarded.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelora::platform

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
