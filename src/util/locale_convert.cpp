/*
 * Turns stored underscore-separated tags into Locale values and picks a supported locale for a
 * wanted one. presentPart turns empty or missing parts into none before Locale copies them.
 */
#include "util/locale_convert.h"

#include <algorithm>
#include <string>
#include <vector>

namespace pelora::util {

namespace {

// Yields at least one part: "" gives [""] and "de_" gives ["de", ""]. The views point into the
// tag's storage.
std::vector<std::string_view> splitAtUnderscores(std::string_view tag) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = tag.find('_');
        parts.push_back(tag.substr(0, at));
        if (at == std::string_view::npos) return parts;
        tag.remove_prefix(at + 1);
    }
}

std::optional<std::string> presentPart(const std::vector<std::string_view>& parts,
                                       std::size_t index) {
    if (index >= parts.size() || parts[index].empty()) return std::nullopt;
    return std::string(parts[index]);
}

}  // namespace

std::optional<Locale> localeFromLanguageTag(std::string_view tag) {
    const auto parts = splitAtUnderscores(tag);
    // parts is never empty, so front() is valid; "_CN" is rejected here.
    if (parts.front().empty()) return std::nullopt;
    if (parts.size() >= 3 && !parts[2].empty())
        return Locale(parts[0], presentPart(parts, 1), presentPart(parts, 2));
    return Locale(parts[0], std::nullopt, presentPart(parts, 1));
}

std::optional<Locale> localeBestMatch(const std::optional<Locale>& locale,
                                      std::span<const Locale> supportedLocales) {
    if (!locale) return std::nullopt;
    if (std::find(supportedLocales.begin(), supportedLocales.end(), *locale) !=
        supportedLocales.end())
        return locale;
    // Locale keeps its language code canonical, so deprecated codes already compare as current
    // ones.
    const auto sameLanguage =
        std::find_if(supportedLocales.begin(), supportedLocales.end(),
                     [&](const Locale& s) { return s.languageCode() == locale->languageCode(); });
    // The first same-language entry wins, so the order of supportedLocales decides between entries
    // such as zh_CN and zh_TW.
    if (sameLanguage == supportedLocales.end()) return std::nullopt;
    return *sameLanguage;
}

}  // namespace pelora::util
