/*
 * Parses one command's arguments into named values and flags, and turns option text into
 * range-checked integers and UTC dates. Anything malformed throws UsageError.
 */
#include "options.h"

#include <charconv>
#include <chrono>

namespace pelora::account_service {

Options::Options(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
                 const std::set<std::string>& flags) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto& arg = args[i];
        // Each argument must start with "--"; a bare word anywhere is refused, never taken as a
        // positional value.
        if (arg.rfind("--", 0) != 0) throw UsageError("unexpected argument \"" + arg + "\"");
        const auto name = arg.substr(2);
        if (flags.count(name)) {
            _flags.insert(name);
        } else if (valueOptions.count(name)) {
            if (i + 1 >= args.size()) throw UsageError("option " + arg + " needs a value");
            // The value is the next argument whatever it looks like, so "--name --flag" stores
            // "--flag" under name; repeating a value option throws, while a repeated flag is
            // simply kept once.
            if (!_values.emplace(name, args[++i]).second) {
                throw UsageError("option " + arg + " is given more than once");
            }
        } else {
            throw UsageError("unknown option " + arg);
        }
    }
}

std::optional<std::string> Options::get(const std::string& name) const {
    const auto found = _values.find(name);
    if (found == _values.end()) return std::nullopt;
    return found->second;
}

std::string Options::required(const std::string& name) const {
    auto value = get(name);
    if (!value) throw UsageError("option --" + name + " is required");
    return *value;
}

std::int64_t Options::integer(const std::string& name, std::int64_t fallback, std::int64_t min,
                              std::int64_t max) const {
    const auto text = get(name);
    if (!text) return fallback;
    std::int64_t value = 0;
    // from_chars takes no leading space or "+", and the end check refuses trailing text: with min
    // 1 and max 100, "12" passes while "12x", " 12" and "0" throw.
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value < min || value > max) {
        throw UsageError("option --" + name + " needs a whole number from " + std::to_string(min) +
                         " to " + std::to_string(max));
    }
    return value;
}

std::int64_t parseIsoDateUtcMs(const std::string& text) {
    const auto bad = [&] {
        return UsageError("\"" + text + "\" is not a date of the form YYYY-MM-DD");
    };
    // The exact length and the dashes at positions 4 and 7 fix where each number sits before it is
    // parsed.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') throw bad();
    int parts[3] = {};
    const std::pair<std::size_t, std::size_t> spans[3] = {{0, 4}, {5, 7}, {8, 10}};
    for (int k = 0; k < 3; ++k) {
        const char* first = text.data() + spans[k].first;
        const char* last = text.data() + spans[k].second;
        const auto [end, error] = std::from_chars(first, last, parts[k]);
        if (error != std::errc() || end != last) throw bad();
    }
    using namespace std::chrono;
    const year_month_day date{year{parts[0]}, month{static_cast<unsigned>(parts[1])},
                              day{static_cast<unsigned>(parts[2])}};
    // ok() refuses dates that cannot exist, such as "2023-02-29" or "2024-13-01", even after their
    // numbers have parsed cleanly.
    if (!date.ok()) throw bad();
    // sys_days counts days from 1970-01-01, so "1970-01-02" gives 86,400,000.
    return duration_cast<milliseconds>(sys_days{date}.time_since_epoch()).count();
}

}  // namespace pelora::account_service
