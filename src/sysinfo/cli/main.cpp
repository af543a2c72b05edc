// pelora-sysinfo: the inventory and the performance monitor of the app on
// the command line, for scripts, support mails and checks.

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <variant>
#include <vector>

#include "core/run_loop.h"
#include "sysinfo/cli/options.h"
#include "sysinfo/cli/report.h"
#include "sysinfo/wmi_win32.h"

namespace {

using namespace pelora;
using sysinfo::cli::Options;

// The largest millisecond count, given to runUntil as its limit for waits that should end only
// when the task is done.
constexpr auto kNoTimeout = std::chrono::milliseconds::max();

// Rethrows the captured exception so its kind can be caught. A std::exception gives its message,
// and anything else thrown gives a fixed text.
std::string errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// Flushes after each write so that each sample reaches a pipe or terminal as soon as it is
// printed.
void print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// Drives the loop until the inventory read is done, then prints it as JSON or aligned text. A
// failed read is reported on stderr with exit status 1.
int printInventory(core::RunLoop& loop, sysinfo::WmiWin32& wmi, const Options& options) {
    auto read = wmi.getWin32properties();
    loop.runUntil([&] { return read.isDone(); }, kNoTimeout);
    sysinfo::WmiWin32Properties record;
    try {
        record = read.get();
    } catch (...) {
        std::fprintf(stderr, "pelora-sysinfo: cannot read the inventory: %s\n",
                     errorText(std::current_exception()).c_str());
        return 1;
    }
    print(options.json ? sysinfo::cli::inventoryJson(record) : sysinfo::cli::inventoryText(record));
    return 0;
}

// Called only when options.samples is set, so dereferencing it below is valid.
int printSamples(core::RunLoop& loop, sysinfo::WmiWin32& wmi, const Options& options) {
    // Started here first so that a failed set-up is reported; the stream's own
    // start then finds the monitor running.
    auto started = wmi.startPerfMonitor(options.intervalSeconds);
    loop.runUntil([&] { return started.isDone(); }, kNoTimeout);
    try {
        started.get();
    } catch (...) {
        std::fprintf(stderr, "pelora-sysinfo: cannot start the performance monitor: %s\n",
                     errorText(std::current_exception()).c_str());
        return 1;
    }

    std::int64_t printed = 0;
    auto subscription = wmi.wmiWin32PerfDataChanges().listen(
        [&](const std::optional<sysinfo::WmiWin32PerfData>& sample) {
            // Skips empty notifications. Also skips samples that arrive after the count is
            // reached, while the monitor is still stopping.
            if (!sample || printed == *options.samples) return;
            // In text mode a blank line separates consecutive samples. JSON samples are already
            // one line each.
            if (!options.json && printed > 0) print("\n");
            print(options.json ? sysinfo::cli::sampleJson(*sample) : sysinfo::cli::sampleText(*sample));
            if (++printed == *options.samples)
                // The loop ends at its next wait; the process need not wait for that.
                wmi.stopPerfMonitor().then([&](const core::Done&) { loop.quit(); });
        });
    loop.run();
    return 0;
}

}  // namespace

// Exit status is 0 for help or success, 2 for a usage error (printed with the usage text), and 1
// when reading fails.
int main(int argc, char** argv) {
    const auto parsed = sysinfo::cli::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (std::holds_alternative<sysinfo::cli::ShowUsage>(parsed)) {
        std::fputs(sysinfo::cli::kUsage, stdout);
        return 0;
    }
    if (const auto* error = std::get_if<sysinfo::cli::UsageError>(&parsed)) {
        std::fprintf(stderr, "pelora-sysinfo: %s\n\n%s", error->message.c_str(), sysinfo::cli::kUsage);
        return 2;
    }
    const auto& options = std::get<Options>(parsed);

    core::RunLoop loop;
    // Registered as the main loop before the WmiWin32 object is created and used.
    core::setMainLoop(&loop);
    sysinfo::WmiWin32 wmi;
    return options.samples ? printSamples(loop, wmi, options) : printInventory(loop, wmi, options);
}
