/*
 * Tests Locale and its helpers: splitting underscore-separated tags into language, script and
 * country, picking the closest supported locale, mapping deprecated language codes to their
 * current ones, and the joined text form. Each Locale built here canonicalises its language code,
 * so "iw" and "he" compare equal both in matching and in printing.
 */
#include "util/locale_convert.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "util/locale.h"

namespace pelora::util {
namespace {

struct TagCase {
    const char* tag;
    std::optional<Locale> expected;
};

// For "zh_Hans_", the empty third part makes Hans the country; an empty middle part is skipped and
// parts after the third are dropped. An empty tag or an empty language gives no locale.
TEST(LocaleFromLanguageTag, SplitsLanguageScriptAndCountry) {
    const TagCase cases[] = {
        {"de", Locale("de")},
        {"zh_CN", Locale("zh", std::nullopt, "CN")},
        {"zh_Hans_CN", Locale("zh", "Hans", "CN")},
        // With an empty third part the second part is the country.
        {"zh_Hans_", Locale("zh", std::nullopt, "Hans")},
        {"zh_Hans_CN_extra", Locale("zh", "Hans", "CN")},
        {"de_", Locale("de")},
        {"zh__CN", Locale("zh", std::nullopt, "CN")},
        {"iw_IL", Locale("he", std::nullopt, "IL")},
        {"", std::nullopt},
        {"_CN", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(localeFromLanguageTag(c.tag), c.expected) << "tag \"" << c.tag << "\"";
}

const std::vector<Locale> kSupported{Locale("de"), Locale("en"), Locale("es"),
                                     Locale("fr"), Locale("it"), Locale("zh")};

// An exact match wins; otherwise the first supported locale of the same language is chosen, so
// zh_HK gets zh_CN, the first of the Chinese list. A different language, no requested locale or an
// empty list gives nothing.
TEST(LocaleBestMatch, FallsBackToTheFirstLocaleOfTheSameLanguage) {
    EXPECT_EQ(localeBestMatch(Locale("en", std::nullopt, "US"), kSupported), Locale("en"));
    EXPECT_EQ(localeBestMatch(Locale("zh", "Hant", "TW"), kSupported), Locale("zh"));
    EXPECT_EQ(localeBestMatch(Locale("ja", std::nullopt, "JP"), kSupported), std::nullopt);
    EXPECT_EQ(localeBestMatch(std::nullopt, kSupported), std::nullopt);
    EXPECT_EQ(localeBestMatch(Locale("en"), {}), std::nullopt);

    const std::vector<Locale> chinese{Locale("zh", std::nullopt, "CN"),
                                      Locale("zh", std::nullopt, "TW"), Locale("zh")};
    EXPECT_EQ(localeBestMatch(Locale("zh", std::nullopt, "TW"), chinese),
              Locale("zh", std::nullopt, "TW"));
    EXPECT_EQ(localeBestMatch(Locale("zh", std::nullopt, "HK"), chinese),
              Locale("zh", std::nullopt, "CN"));
}

TEST(LocaleBestMatch, ComparesDeprecatedLanguageCodesAsTheirCurrentOnes) {
    const std::vector<Locale> supported{Locale("en"), Locale("he"), Locale("id")};
    EXPECT_EQ(localeBestMatch(Locale("iw", std::nullopt, "IL"), supported), Locale("he"));
    EXPECT_EQ(localeBestMatch(Locale("in"), supported), Locale("id"));
    // Locale("iw") is already stored as he, so the match comes back as Locale("he").
    EXPECT_EQ(localeBestMatch(Locale("he"), std::vector<Locale>{Locale("iw")}), Locale("he"));
}

TEST(Locale, CanonicalisesDeprecatedLanguageCodes) {
    const std::pair<const char*, const char*> cases[] = {
        {"iw", "he"},   {"in", "id"},   {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"},
        {"aam", "aas"}, {"yuu", "yug"}, {"en", "en"}, {"zh", "zh"}, {"", ""},
    };
    // Each code must map the same way through the free function and through the Locale
    // constructor; current codes and the empty code pass through unchanged.
    for (const auto& [code, current] : cases) {
        EXPECT_EQ(canonicalLanguageCode(code), current) << code;
        EXPECT_EQ(Locale(code).languageCode(), current) << code;
    }
}

TEST(Locale, TextFormJoinsThePresentParts) {
    EXPECT_EQ(Locale("de").toString(), "de");
    EXPECT_EQ(Locale("pt", std::nullopt, "BR").toString(), "pt_BR");
    EXPECT_EQ(Locale("zh", "Hant").toString(), "zh_Hant");
    EXPECT_EQ(Locale("zh", "Hans", "CN").toString(), "zh_Hans_CN");
    // Absent parts are left out of the joined text, and the language shows in its current form.
    EXPECT_EQ(Locale("iw", std::nullopt, "IL").toString(), "he_IL");
}

}  // namespace
}  // namespace pelora::util
