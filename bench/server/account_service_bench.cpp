// Throughput and latency of the account service over HTTPS on this machine:
// Argon2id cost per candidate setting, then sign-ins and warranty queries per
// second with concurrent keep-alive clients, and their p50/p99 latency.
//
//   account_service_bench [--clients 8] [--seconds 10] [--argon2-ops N] [--argon2-mem-kib N]
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "account_service.h"
#include "account_store.h"
#include "api_server.h"
#include "clock.h"
#include "dev_certificates.h"
#include "password_hasher.h"

using namespace pelora::account_service;
using Steady = std::chrono::steady_clock;

namespace {

// Elapsed time since start, in fractional milliseconds on the steady clock.
double msSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// Hashes once, then times seven verifies of the same password; the median is the fourth sorted
// time.
void reportHashCost(const Argon2Params& params) {
    PasswordHasher hasher(params);
    const auto hash = hasher.hash("a password of some length");
    std::vector<double> times;
    for (int i = 0; i < 7; ++i) {
        const auto start = Steady::now();
        hasher.verify(hash, "a password of some length");
        times.push_back(msSince(start));
    }
    std::printf("argon2id ops=%llu mem=%zu MiB: verify median %.1f ms, max %.1f ms\n",
                static_cast<unsigned long long>(params.opsLimit), params.memLimitBytes >> 20,
                percentile(times, 0.5), percentile(times, 1.0));
}

// requests counts failed attempts as well, since every attempt adds one latency.
struct Run {
    std::size_t requests = 0;
    std::size_t failures = 0;
    double seconds = 0;
    std::vector<double> latenciesMs;
};

// Each client thread keeps one connection and sends requests back to back.
template <typename Request>
Run hammer(int port, const std::filesystem::path& ca, int clients, double seconds,
           Request request) {
    // Each client writes only to its own latency list, so the lists need no lock; failures are
    // shared and therefore atomic.
    std::vector<std::vector<double>> latencies(clients);
    std::atomic<std::size_t> failures{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    // Turns fractional seconds into a steady-clock duration after now, for example 10.0 becomes
    // now + 10 s.
    const auto deadline = [&] {
        return Steady::now() +
               std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
    };
    Steady::time_point end;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::SSLClient client("localhost", port);
            client.set_ca_cert_path(ca.c_str());
            client.enable_server_certificate_verification(true);
            client.set_keep_alive(true);
            client.set_read_timeout(std::chrono::seconds(60));
            while (!go) std::this_thread::yield();
            while (Steady::now() < end) {
                const auto start = Steady::now();
                if (!request(client, c)) ++failures;
                latencies[c].push_back(msSince(start));
            }
        });
    }
    // The end time is set before go is raised, so each thread reads it only after it is final.
    end = deadline();
    const auto start = Steady::now();
    go = true;
    for (auto& thread : threads) thread.join();
    Run run;
    // Measured from the start signal until all threads have joined, so requests still running at
    // the deadline are included.
    run.seconds = msSince(start) / 1000.0;
    run.failures = failures;
    for (auto& list : latencies)
        run.latenciesMs.insert(run.latenciesMs.end(), list.begin(), list.end());
    run.requests = run.latenciesMs.size();
    return run;
}

// Throughput is requests divided by wall seconds, for example 8000 in 10.0 s gives 800 req/s.
void report(const char* what, const Run& run) {
    std::printf(
        "%-10s %6zu requests in %.1f s = %7.1f req/s, p50 %.1f ms, p99 %.1f ms, failures %zu\n",
        what, run.requests, run.seconds, static_cast<double>(run.requests) / run.seconds,
        percentile(run.latenciesMs, 0.5), percentile(run.latenciesMs, 0.99), run.failures);
}

// Only a flag that is followed by a value counts. A flag given as the last argument falls back to
// the default, and a value that is not a number makes stol throw.
long option(int argc, char** argv, const char* name, long fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) return std::stol(argv[i + 1]);
    }
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    const int clients = static_cast<int>(option(argc, argv, "--clients", 8));
    const double seconds = static_cast<double>(option(argc, argv, "--seconds", 10));
    ServiceConfig config;
    config.argon2.opsLimit = static_cast<unsigned long long>(
        option(argc, argv, "--argon2-ops", static_cast<long>(config.argon2.opsLimit)));
    // The option is given in KiB: the default is shown as bytes >> 10, and the value is shifted
    // back to bytes, so 65536 KiB becomes 64 MiB.
    config.argon2.memLimitBytes =
        static_cast<std::size_t>(option(argc, argv, "--argon2-mem-kib",
                                        static_cast<long>(config.argon2.memLimitBytes >> 10)))
        << 10;
    // Limits this high keep the load runs from being refused with 429.
    config.rateLimits = {1 << 30, 1 << 30, 60'000};

    std::printf("machine: %u hardware threads\n", std::thread::hardware_concurrency());
    // Times these settings on their own hashers, separately from the setting the service uses
    // below.
    for (const Argon2Params candidate :
         {Argon2Params{2, std::size_t{19} << 20}, Argon2Params{2, std::size_t{32} << 20},
          Argon2Params{3, std::size_t{64} << 20}, Argon2Params{2, std::size_t{64} << 20}}) {
        reportHashCost(candidate);
    }

    std::random_device random;
    // A random suffix keeps concurrent runs from sharing a directory.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("pelora-account-bench-" + std::to_string(random()));
    config.dataDir = dir;
    const auto certs = DevCertificateFiles::in(dir);
    createDevCertificates(certs);
    {
        SystemClock clock;
        AccountStore store(config.databaseFile());
        AccountService service(config, store, clock);
        ApiServer server(config, service, certs.serverCert, certs.serverKey,
                         [](const std::string&) {});
        // Port 0 lets the system pick a free port, which bind returns.
        const int port = server.bind("127.0.0.1", 0);
        server.start();

        // One account per client index, so client c signs in as bench{c}.
        for (int c = 0; c < clients; ++c) {
            service.addAccount("bench" + std::to_string(c) + "@example.com", "bench",
                               "bench-password");
        }
        store.putWarranty("BENCH-UUID", "BENCH-SERIAL", WarrantyRecord{1'814'313'600'000, false});
        // A single access token, reused by every client in the warranty run.
        const auto token =
            service.signIn("local", "bench0@example.com", "bench-password").accessToken;

        std::printf("service: argon2id ops=%llu mem=%zu MiB, %d clients, %.0f s per run\n",
                    static_cast<unsigned long long>(config.argon2.opsLimit),
                    config.argon2.memLimitBytes >> 20, clients, seconds);
        report("sign-in",
               hammer(port, certs.caCert, clients, seconds, [](httplib::SSLClient& client, int c) {
                   const auto result =
                       client.Post(("/app/user/login?email=bench" + std::to_string(c) +
                                    "@example.com&password=bench-password")
                                       .c_str());
                   // Error answers such as wrong credentials also come with status 200, so success
                   // also requires "20000" in the body.
                   return result && result->status == 200 &&
                          result->body.find("20000") != std::string::npos;
               }));
        report(
            "warranty",
            hammer(port, certs.caCert, clients, seconds, [&token](httplib::SSLClient& client, int) {
                const auto result =
                    client.Get("/app/device/BENCH-UUID/warranty?serialNumber=BENCH-SERIAL",
                               httplib::Headers{{"authorization", token}});
                return result && result->status == 200 &&
                       result->body.find("20000") != std::string::npos;
            }));
    }
    // Removes the database and certificates written for this run.
    std::filesystem::remove_all(dir);
    return 0;
}
