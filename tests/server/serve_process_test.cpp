// The operator program itself: init-dev, add-user, add-warranty and serve as
// separate processes on one data directory, serve stopped by SIGTERM as a
// service manager stops it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "service_fixture.h"

// posix_spawn receives this so each child process inherits the test's own environment.
extern char** environ;

namespace pelora::account_service::testing {
namespace {

// A child process with its stdout on a pipe; killed if the test ends early.
class Child {
public:
    // The service binary is inserted as argv[0], so callers pass only the subcommand and its
    // options. The child's stdout is sent into a pipe whose read end this object owns.
    explicit Child(std::vector<std::string> args) {
        args.insert(args.begin(), PELORA_ACCOUNT_SERVICE_BINARY);
        int fds[2];
        // With O_CLOEXEC the pipe ends close in the child at exec. The dup2 onto stdout gives the
        // child a copy without that flag, so only stdout stays open there.
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must close its write end. Otherwise read never sees end of file after the
        // child exits, and readLine waits out its full timeout.
        close(fds[1]);
        _out = fds[0];
        if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
    }
    // A child that was never waited for is killed and reaped, so a failed ASSERT cannot leave a
    // serve process running.
    ~Child() {
        if (_pid > 0) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
        close(_out);
    }

    // The next line of output; empty when the child ends or stays silent for a minute.
    std::string readLine() {
        std::string line;
        char c;
        pollfd pfd{_out, POLLIN, 0};
        while (poll(&pfd, 1, 60'000) > 0 && read(_out, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }

    int wait() {
        int status = 0;
        waitpid(_pid, &status, 0);
        // Marks the child as reaped, so the destructor does not signal a pid that may already
        // belong to another process.
        _pid = -1;
        // A child ended by a signal yields -1, so a serve that dies from SIGTERM instead of
        // exiting fails the comparison with 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int terminate() {
        kill(_pid, SIGTERM);
        return wait();
    }

private:
    pid_t _pid = -1;
    int _out = -1;
};

TEST(ServeProcess, OperatorCommandsPrepareWhatServeAnswersUntilSigterm) {
    TempDir dir;
    const auto data = (dir.path() / "data").string();
    // Each operator command runs as a separate process on the same data directory and has to exit
    // 0 before serve starts.
    EXPECT_EQ(Child({"init-dev", "--data-dir", data}).wait(), 0);
    EXPECT_EQ(Child({"add-user", "--data-dir", data, "--email", "demo@example.com", "--password",
                     "demo-password"})
                  .wait(),
              0);
    EXPECT_EQ(Child({"add-warranty", "--data-dir", data, "--uuid", "U-1", "--serial", "S-1",
                     "--end", "2027-06-30"})
                  .wait(),
              0);

    // Port 0 lets the server pick a free port; the real port is taken from the first line it
    // prints.
    Child serve({"serve", "--data-dir", data, "--port", "0"});
    const auto banner = serve.readLine();
    std::smatch port;
    // Captures the port digits from the https URL in the banner. Without a match the test cannot
    // connect, so it stops here and shows the banner.
    ASSERT_TRUE(std::regex_search(banner, port, std::regex(R"(https://127\.0\.0\.1:(\d+))")))
        << banner;

    httplib::SSLClient client("localhost", std::stoi(port[1]));
    // Trusts only the CA file in the data directory, and connecting as localhost makes the client
    // check the certificate's name.
    client.set_ca_cert_path((dir.path() / "data" / "dev-ca.pem").c_str());
    client.enable_server_certificate_verification(true);
    const auto signIn =
        client.Post("/app/user/login?email=demo@example.com&password=demo-password");
    ASSERT_TRUE(signIn) << httplib::to_string(signIn.error());
    ASSERT_EQ(nlohmann::json::parse(signIn->body).at("code"), 20000);
    const auto warranty =
        client.Get("/app/device/U-1/warranty?serialNumber=S-1",
                   {{"authorization", signIn->get_header_value("authorization")}});
    ASSERT_TRUE(warranty);
    // This is the --end date given to add-warranty, expressed in milliseconds since the epoch.
    EXPECT_EQ(nlohmann::json::parse(warranty->body).at("data").at("date"), 1'814'313'600'000);

    // SIGTERM must lead to a normal exit with status 0, the way a service manager expects.
    EXPECT_EQ(serve.terminate(), 0);
}

TEST(ServeProcess, ServeWithoutCertificateFailsWithExitCode1) {
    TempDir dir;
    Child serve({"serve", "--data-dir", (dir.path() / "data").string(), "--port", "0"});
    // No init-dev ran, so the data directory has no certificate and serve exits with 1 instead of
    // serving.
    EXPECT_EQ(serve.wait(), 1);
}

}  // namespace
}  // namespace pelora::account_service::testing
