/*
 * Turns the arguments after the program name into Options, a request for the usage text, or a
 * UsageError whose message names the bad argument. Arguments are read left to right, and the first
 * error ends the parse. Each numeric value is checked by parseInteger against a fixed range.
 * --interval is accepted only when --samples is also given.
 */
#include "sysinfo/cli/options.h"

#include <charconv>

namespace pelora::sysinfo::cli {

const char* const kUsage =
    "Usage: pelora-sysinfo [--json] [--samples N [--interval S]]\n"
    "\n"
    "Prints what is inside this PC: maker, model, serial number, product UUID,\n"
    "operating system, processor, graphics, memory, disks, network and Bluetooth.\n"
    "\n"
    "  --json          print JSON instead of aligned text (one object per sample)\n"
    "  --samples N     print N samples of the performance monitor instead (N >= 1)\n"
    "  --interval S    seconds between samples, 1 to 65535 (default 1)\n"
    "  --help          print this text\n";

namespace {

// Accepts the text only when all of it is one decimal integer within [min, max]. For example, "5"
// gives 5, but "", "5x", " 5" and "+5" give none, because from_chars takes no leading space or
// plus. A number too large for int64 also gives none.
std::optional<std::int64_t> parseInteger(const std::string& text, std::int64_t min, std::int64_t max) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < min || value > max) return std::nullopt;
    return value;
}

}  // namespace

std::variant<Options, ShowUsage, UsageError> parseOptions(const std::vector<std::string>& args) {
    Options options;
    bool intervalGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Wins over every other argument seen before it, provided none of them was already an
        // error.
        if (arg == "--help" || arg == "-h") return ShowUsage{};
        if (arg == "--json") {
            options.json = true;
        } else if (arg == "--samples" || arg == "--interval") {
            // A value flag given as the last argument has nothing after it to read as its value.
            if (i + 1 == args.size()) return UsageError{arg + " needs a value"};
            // The index moves past the value, so the value is not read again as an argument. When
            // a flag is repeated, its last value stands.
            const std::string& value = args[++i];
            if (arg == "--samples") {
                auto n = parseInteger(value, 1, INT32_MAX);
                if (!n) return UsageError{"--samples takes a whole number of at least 1, not \"" + value + "\""};
                options.samples = n;
            } else {
                auto s = parseInteger(value, 1, 65535);
                if (!s) return UsageError{"--interval takes whole seconds from 1 to 65535, not \"" + value + "\""};
                options.intervalSeconds = *s;
                intervalGiven = true;
            }
        } else {
            return UsageError{"unknown argument \"" + arg + "\""};
        }
    }
    // Checked after the loop so the flags may come in either order: "--interval 5 --samples 3" is
    // accepted.
    if (intervalGiven && !options.samples) return UsageError{"--interval needs --samples"};
    return options;
}

}  // namespace pelora::sysinfo::cli
