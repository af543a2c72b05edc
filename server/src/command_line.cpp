/*
 * Parses the program's command line and runs one command. serve runs the HTTPS server until SIGINT
 * or SIGTERM, init-dev writes development certificates, and the remaining commands read or change
 * the database directly without serving. runCommandLine chooses the command from the first
 * argument and passes it the rest; each command builds an Options from the value options and flags
 * it accepts, then opens the store in the data directory. Failures become exit codes, with the
 * message written to err: 2 for a UsageError, 1 for an ApiError or any other exception.
 */
#include "command_line.h"

#include <signal.h>

#include <iostream>
#include <mutex>

#include "account_service.h"
#include "account_store.h"
#include "api_error.h"
#include "api_server.h"
#include "dev_certificates.h"
#include "options.h"

namespace pelora::account_service {

namespace {

constexpr const char* kUsage = R"(usage: pelora-account-service <command> [options]

commands:
  serve            [--address 127.0.0.1] [--port 8443] [--data-dir DIR]
                   [--cert FILE] [--key FILE] (default: DIR/server.pem, DIR/server-key.pem)
                   [--access-ttl SECONDS] [--refresh-ttl SECONDS]
                   [--rate-limit-client N] [--rate-limit-address N] [--rate-window SECONDS]
                   [--argon2-ops N] [--argon2-mem-kib N]
  init-dev         [--data-dir DIR] [--force]
                   create DIR/dev-ca.pem and a server certificate for localhost,
                   127.0.0.1 and ::1 (kept when they exist, unless --force)
  add-warranty     --uuid UUID --serial SERIAL --end YYYY-MM-DD [--extended] [--data-dir DIR]
  add-user         --email EMAIL --password PASSWORD [--nickname NAME] [--data-dir DIR]
  list-users       [--data-dir DIR]
  set-status       --email EMAIL --status active|locked|disabled [--data-dir DIR]
  revoke-sessions  --email EMAIL [--data-dir DIR]
  reset-password   --token CODE --password PASSWORD [--data-dir DIR]

DIR defaults to ./data. Exit codes: 0 done, 1 failed, 2 wrong command line.
)";

// Ten 365-day years in seconds, the upper bound for every duration option.
constexpr std::int64_t kMaxSeconds = std::int64_t{10} * 365 * 24 * 60 * 60;

std::filesystem::path dataDir(const Options& options) {
    return options.get("data-dir").value_or("data");
}

// Each option falls back to the config's built-in default, converted into the option's unit:
// seconds for lifetimes and the window, KiB for Argon2 memory. For example, --access-ttl 900 gives
// an accessTokenLifetimeMs of 900000.
ServiceConfig configFrom(const Options& options) {
    ServiceConfig config;
    config.dataDir = dataDir(options);
    config.accessTokenLifetimeMs =
        options.integer("access-ttl", config.accessTokenLifetimeMs / 1000, 1, kMaxSeconds) * 1000;
    config.refreshTokenLifetimeMs =
        options.integer("refresh-ttl", config.refreshTokenLifetimeMs / 1000, 1, kMaxSeconds) * 1000;
    config.rateLimits.perClient = static_cast<int>(
        options.integer("rate-limit-client", config.rateLimits.perClient, 1, 1'000'000'000));
    config.rateLimits.perAddress = static_cast<int>(
        options.integer("rate-limit-address", config.rateLimits.perAddress, 1, 1'000'000'000));
    config.rateLimits.windowMs =
        options.integer("rate-window", config.rateLimits.windowMs / 1000, 1, kMaxSeconds) * 1000;
    // The 1..100 range is checked on the signed value, before the cast to unsigned.
    config.argon2.opsLimit = static_cast<std::uint64_t>(
        options.integer("argon2-ops", static_cast<std::int64_t>(config.argon2.opsLimit), 1, 100));
    // The byte default is shifted right by 10 to get KiB, and the chosen KiB value (8 to 4194304)
    // is shifted back to bytes: 65536 KiB becomes 67108864 bytes.
    config.argon2.memLimitBytes =
        static_cast<std::size_t>(options.integer(
            "argon2-mem-kib", static_cast<std::int64_t>(config.argon2.memLimitBytes >> 10), 8,
            4 * 1024 * 1024))
        << 10;
    return config;
}

// Option names for the commands that take only --data-dir.
const std::set<std::string> kDataDir = {"data-dir"};

int serve(const std::vector<std::string>& args, std::ostream& out) {
    // The last argument lists the flag options, and serve takes none.
    const Options options(
        args,
        {"data-dir", "address", "port", "cert", "key", "access-ttl", "refresh-ttl",
         "rate-limit-client", "rate-limit-address", "rate-window", "argon2-ops", "argon2-mem-kib"},
        {});
    const auto config = configFrom(options);
    const auto address = options.get("address").value_or("127.0.0.1");
    // Port 0 is allowed and lets bind pick a free port; the port printed below is the one actually
    // bound.
    const int port = static_cast<int>(options.integer("port", 8443, 0, 65535));
    const auto certs = DevCertificateFiles::in(config.dataDir);
    // Without --cert or --key, the files that init-dev writes in the data directory are used.
    const std::filesystem::path cert = options.get("cert").value_or(certs.serverCert.string());
    const std::filesystem::path key = options.get("key").value_or(certs.serverKey.string());

    // Missing files stop the command before the store or the server is created, with a hint to run
    // init-dev.
    for (const auto& file : {cert, key}) {
        if (!std::filesystem::exists(file)) {
            throw std::runtime_error(
                "no " + file.string() + "; run \"pelora-account-service init-dev --data-dir " +
                config.dataDir.string() + "\" first, or pass --cert and --key");
        }
    }

    // Signals are taken by sigwait below, so block them before any server thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The mask applies to this thread and is inherited by threads created afterwards, so the
    // signals go only to sigwait.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // The directory must exist before the store opens its file inside it.
    std::filesystem::create_directories(config.dataDir);
    SystemClock clock;
    AccountStore store(config.databaseFile());
    AccountService service(config, store, clock);
    // Server worker threads call the sink concurrently, so the mutex keeps each log line whole.
    std::mutex logMutex;
    ApiServer server(config, service, cert, key, [&](const std::string& line) {
        std::lock_guard lock(logMutex);
        std::clog << line << std::endl;
    });
    const int bound = server.bind(address, port);
    const bool v6 = address.find(':') != std::string::npos;
    out << "pelora-account-service: serving https://" << (v6 ? "[" + address + "]" : address) << ':'
        << bound << " with data in " << std::filesystem::absolute(config.dataDir).string()
        << std::endl;
    server.start();
    int signal = 0;
    // Blocks until SIGINT or SIGTERM arrives; which of the two it was is not used.
    sigwait(&stopSignals, &signal);
    out << "pelora-account-service: stopping" << std::endl;
    // stop joins the server thread, so no handler is still running when service, store and clock
    // go out of scope.
    server.stop();
    return 0;
}

int initDev(const std::vector<std::string>& args, std::ostream& out) {
    const Options options(args, kDataDir, {"force"});
    const auto files = DevCertificateFiles::in(dataDir(options));
    // The existing files are kept unless --force is given; if any one of them is missing,
    // createDevCertificates runs.
    if (files.allExist() && !options.flag("force")) {
        out << "development certificates already exist; CA: " << files.caCert.string() << '\n';
        return 0;
    }
    createDevCertificates(files);
    out << "created development CA " << files.caCert.string() << " and server certificate "
        << files.serverCert.string() << " for localhost, 127.0.0.1 and ::1\n";
    return 0;
}

// The operator commands that work on the database without serving.
struct Offline {
    // Members are initialised in declaration order (config, clock, store, service), so service
    // receives a finished config, the clock and an opened store.
    explicit Offline(const std::filesystem::path& dir)
        : config(makeConfig(dir)), store(open(dir)), service(config, store, clock) {}

    static ServiceConfig makeConfig(const std::filesystem::path& dir) {
        ServiceConfig config;
        config.dataDir = dir;
        return config;
    }
    // Creates the directory and returns the database path inside it, which the store is then built
    // from.
    static std::filesystem::path open(const std::filesystem::path& dir) {
        std::filesystem::create_directories(dir);
        return dir / "accounts.sqlite";
    }

    ServiceConfig config;
    SystemClock clock;
    AccountStore store;
    AccountService service;
};

int addWarranty(const std::vector<std::string>& args, std::ostream& out) {
    const Options options(args, {"data-dir", "uuid", "serial", "end"}, {"extended"});
    const auto uuid = options.required("uuid");
    const auto serial = options.required("serial");
    // --end is a YYYY-MM-DD date, converted here to UTC milliseconds.
    const auto endMs = parseIsoDateUtcMs(options.required("end"));
    // Only the store is needed here, so no service is built.
    AccountStore store(Offline::open(dataDir(options)));
    store.putWarranty(uuid, serial, WarrantyRecord{endMs, options.flag("extended")});
    out << "warranty of " << uuid << " / " << serial << " ends " << options.required("end")
        << (options.flag("extended") ? " (extended)" : "") << '\n';
    return 0;
}

int addUser(const std::vector<std::string>& args, std::ostream& out) {
    const Options options(args, {"data-dir", "email", "password", "nickname"}, {});
    const auto email = options.required("email");
    const auto password = options.required("password");
    // Without --nickname, the text before '@' is used; an address with no '@' yields the whole
    // string, because find returns npos and substr then takes everything.
    const auto nickname = options.get("nickname").value_or(email.substr(0, email.find('@')));
    Offline offline(dataDir(options));
    const auto id = offline.service.addAccount(email, nickname, password);
    out << "added user " << id << " <" << email << ">\n";
    return 0;
}

int listUsers(const std::vector<std::string>& args, std::ostream& out) {
    const Options options(args, kDataDir, {});
    AccountStore store(Offline::open(dataDir(options)));
    for (const auto& user : store.listUsers()) {
        // One tab-separated line per user: id, email, nickname and status.
        out << user.id << '\t' << user.email << '\t' << user.nickname << '\t' << toText(user.status)
            << '\n';
    }
    return 0;
}

int setStatus(const std::vector<std::string>& args, std::ostream& out) {
    const Options options(args, {"data-dir", "email", "status"}, {});
    const auto email = options.required("email");
    // Unknown status text gives nothing, which becomes a usage error with exit code 2.
    const auto status = accountStatusFromText(options.required("status"));
    if (!status) throw UsageError("--status must be active, locked or disabled");
    Offline offline(dataDir(options));
    // A false result is reported as a missing account and exits with 1.
    if (!offline.service.setAccountStatus(email, *status)) {
        throw std::runtime_error("no account with the address " + email);
    }
    out << email << " is now " << toText(*status) << '\n';
    return 0;
}

int revokeSessions(const std::vector<std::string>& args, std::ostream& out) {
    const Options options(args, {"data-dir", "email"}, {});
    const auto email = options.required("email");
    Offline offline(dataDir(options));
    // A false result means no account has this address, reported with exit code 1.
    if (!offline.service.revokeSessions(email)) {
        throw std::runtime_error("no account with the address " + email);
    }
    out << "signed out every session of " << email << '\n';
    return 0;
}

int resetPassword(const std::vector<std::string>& args, std::ostream& out) {
    const Options options(args, {"data-dir", "token", "password"}, {});
    const auto token = options.required("token");
    const auto password = options.required("password");
    Offline offline(dataDir(options));
    // Any ApiError from the service is printed by runCommandLine and exits with 1.
    offline.service.resetPassword(token, password);
    out << "password changed; every session of the account is signed out\n";
    return 0;
}

}  // namespace

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // No arguments is a usage error, so the usage text goes to err with exit code 2; an explicit
    // help request gets it on out with exit code 0.
    if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
        (args.empty() ? err : out) << kUsage;
        return args.empty() ? 2 : 0;
    }
    // Each command sees only the arguments after its own name.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    try {
        const auto& command = args[0];
        if (command == "serve") return serve(rest, out);
        if (command == "init-dev") return initDev(rest, out);
        if (command == "add-warranty") return addWarranty(rest, out);
        if (command == "add-user") return addUser(rest, out);
        if (command == "list-users") return listUsers(rest, out);
        if (command == "set-status") return setStatus(rest, out);
        if (command == "revoke-sessions") return revokeSessions(rest, out);
        if (command == "reset-password") return resetPassword(rest, out);
        throw UsageError("unknown command \"" + command + "\"");
    } catch (const UsageError& error) {
        err << "pelora-account-service: " << error.what()
            << "\n(run \"pelora-account-service help\" for the commands and options)\n";
        return 2;
    } catch (const ApiError& error) {
        err << "pelora-account-service: " << error.what() << '\n';
        return 1;
    } catch (const std::exception& error) {
        err << "pelora-account-service: " << error.what() << '\n';
        return 1;
    }
}

}  // namespace pelora::account_service
