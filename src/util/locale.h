#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelora::util {

// A language with an optional script and country, e.g. zh_Hans_CN. The
// language code is kept in its current form: deprecated codes are replaced on
// construction ("iw" becomes "he"), so comparisons by language always agree.
class Locale {
public:
    explicit Locale(std::string_view languageCode,
                    std::optional<std::string> scriptCode = std::nullopt,
                    std::optional<std::string> countryCode = std::nullopt);

    const std::string& languageCode() const { return _languageCode; }
    const std::optional<std::string>& scriptCode() const { return _scriptCode; }
    const std::optional<std::string>& countryCode() const { return _countryCode; }

    // The parts that are present joined by "_": "de", "zh_CN", "zh_Hans_CN".
    std::string toString() const;

    bool operator==(const Locale&) const = default;

private:
    std::string _languageCode;
    std::optional<std::string> _scriptCode;
    std::optional<std::string> _countryCode;
};

// The current code for a deprecated language subtag ("iw" -> "he",
// "in" -> "id", ...), or the code itself when it is not deprecated.
std::string_view canonicalLanguageCode(std::string_view code);

}  // namespace pelora::util
