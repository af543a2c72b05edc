/*
 * Maps deprecated language subtags to current ones and builds Locale on that mapping. The
 * constructor passes the language through canonicalLanguageCode, so a stored code is never one of
 * the listed deprecated ones, and equality compares canonical forms. The lookup is a binary search
 * over a compile-time table.
 */
#include "util/locale.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace pelora::util {

namespace {

// Language subtags that the IANA language subtag registry marks deprecated,
// with their preferred values. Sorted by the deprecated code for binary search.
constexpr std::pair<std::string_view, std::string_view> kDeprecatedLanguageCodes[] = {
    {"aam", "aas"}, {"adp", "dz"},  {"aue", "ktz"}, {"ayx", "nun"}, {"bgm", "bcg"}, {"bjd", "drl"},
    {"ccq", "rki"}, {"cjr", "mom"}, {"cka", "cmr"}, {"cmk", "xch"}, {"coy", "pij"}, {"cqu", "quh"},
    {"drh", "khk"}, {"drw", "prs"}, {"gav", "dev"}, {"gfx", "vaj"}, {"ggn", "gvr"}, {"gti", "nyc"},
    {"guv", "duz"}, {"hrr", "jal"}, {"ibi", "opa"}, {"ilw", "gal"}, {"in", "id"},   {"iw", "he"},
    {"jeg", "oyb"}, {"ji", "yi"},   {"jw", "jv"},   {"kgc", "tdf"}, {"kgh", "kml"}, {"koj", "kwv"},
    {"krm", "bmf"}, {"ktr", "dtp"}, {"kvs", "gdj"}, {"kwq", "yam"}, {"kxe", "tvd"}, {"kzj", "dtp"},
    {"kzt", "dtp"}, {"lii", "raq"}, {"lmm", "rmx"}, {"meg", "cir"}, {"mo", "ro"},   {"mst", "mry"},
    {"mwj", "vaj"}, {"myt", "mry"}, {"nad", "xny"}, {"ncp", "kdz"}, {"nnx", "ngv"}, {"nts", "pij"},
    {"oun", "vaj"}, {"pcr", "adx"}, {"pmc", "huw"}, {"pmu", "phr"}, {"ppa", "bfy"}, {"ppr", "lcq"},
    {"pry", "prt"}, {"puz", "pub"}, {"sca", "hle"}, {"skk", "oyb"}, {"tdu", "dtp"}, {"thc", "tpo"},
    {"thx", "oyb"}, {"tie", "ras"}, {"tkk", "twm"}, {"tlw", "weo"}, {"tmp", "tyj"}, {"tne", "kak"},
    {"tnf", "prs"}, {"tsf", "taj"}, {"uok", "ema"}, {"xba", "cax"}, {"xia", "acn"}, {"xkh", "waw"},
    {"xsj", "suj"}, {"ybd", "rki"}, {"yma", "lrr"}, {"ymt", "mtm"}, {"yos", "zom"}, {"yuu", "yug"},
};

// lower_bound below depends on this order, so an entry added out of place fails the build instead
// of making lookups miss silently.
static_assert(std::is_sorted(std::begin(kDeprecatedLanguageCodes),
                             std::end(kDeprecatedLanguageCodes)));

}  // namespace

std::string_view canonicalLanguageCode(std::string_view code) {
    const auto end = std::end(kDeprecatedLanguageCodes);
    const auto it =
        std::lower_bound(std::begin(kDeprecatedLanguageCodes), end, code,
                         [](const auto& entry, std::string_view c) { return entry.first < c; });
    // When the code is absent, lower_bound stops at a neighbour, so equality is checked: "mon"
    // lands on "mst" and comes back unchanged. A replacement is returned as is and never looked up
    // again.
    if (it != end && it->first == code) return it->second;
    // The returned view then refers to the caller's storage and lives only as long as it does.
    return code;
}

// The view is copied into the string member here. Matching is bytewise, so "IW" is kept unchanged.
Locale::Locale(std::string_view languageCode, std::optional<std::string> scriptCode,
               std::optional<std::string> countryCode)
    : _languageCode(canonicalLanguageCode(languageCode)),
      _scriptCode(std::move(scriptCode)),
      _countryCode(std::move(countryCode)) {}

std::string Locale::toString() const {
    std::string text = _languageCode;
    if (_scriptCode) text.append("_").append(*_scriptCode);
    if (_countryCode) text.append("_").append(*_countryCode);
    return text;
}

}  // namespace pelora::util
