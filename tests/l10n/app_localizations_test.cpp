/*
 * Tests all six language catalogues and the lookup that picks one from a locale. catalogueOf goes
 * through lookupAppLocalizations, the same path callers use. The tests check that every language
 * has every key with non-empty text, that format keys place their argument, and that chosen
 * entries match word for word. They also check that selection uses the language code alone, that
 * other codes fail with UnsupportedLocaleError, and that each delegate load gives a new but equal
 * catalogue.
 */
#include "l10n/app_localizations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

namespace pelora::l10n {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Builds a locale with only a language code. Lookup throws for codes it does not support, so
// callers here pass only codes from kLanguages.
std::unique_ptr<AppLocalizations> catalogueOf(std::string_view language) {
    return lookupAppLocalizations(util::Locale(language));
}

// The six supported codes, in the order supportedLocales() is expected to list them.
const std::string_view kLanguages[] = {"de", "en", "es", "fr", "it", "zh"};

TEST(Catalogue, EveryLanguageHasEveryKey) {
    for (const auto language : kLanguages) {
        const auto catalogue = catalogueOf(language);
        for (const auto key : AppLocalizations::textKeys()) {
            const auto text = catalogue->textOf(key);
            // ASSERT ends the test before `text` is dereferenced when a key is missing.
            ASSERT_TRUE(text.has_value()) << language << " " << key;
            EXPECT_FALSE(text->empty()) << language << " " << key;
        }
        // Each formatting entry must place its argument; only the notice ignores it.
        for (const auto key : AppLocalizations::formatKeys()) {
            // Passing "<x>" and then searching for it proves the argument was inserted; "Bis <x>",
            // for example, contains it.
            const auto text = catalogue->formatOf(key, "<x>");
            ASSERT_TRUE(text.has_value()) << language << " " << key;
            if (key == "commonCopyRight")
                EXPECT_THAT(*text, ::testing::Not(HasSubstr("<x>"))) << language;
            else
                EXPECT_THAT(*text, HasSubstr("<x>")) << language << " " << key;
        }
    }
}

TEST(Catalogue, NameLookupRejectsUnknownKeysAndWrongKinds) {
    const AppLocalizationsEn en;
    EXPECT_FALSE(en.textOf("noSuchKey").has_value());
    EXPECT_FALSE(en.formatOf("noSuchKey", "x").has_value());
    // commonAtTime is a format key and commonAbout is a plain key. Each lookup answers only for
    // its own kind and never falls back to the other.
    EXPECT_FALSE(en.textOf("commonAtTime").has_value());
    EXPECT_FALSE(en.formatOf("commonAbout", "x").has_value());
}

struct GivenEntry {
    std::string_view language;
    std::string_view key;
    // Formatted entries are compared with "<x>" as the argument, which puts the marker into the
    // expected text.
    std::string_view expected;  // arguments are "<x>"
};

// The entries whose wording is fixed in every language.
const GivenEntry kGivenEntries[] = {
    {"de", "commonUntilTime", "Bis <x>"},
    {"es", "commonUntilTime", "Hasta <x>"},
    {"fr", "commonUntilTime", "Avant <x>"},
    {"it", "commonUntilTime", "Fino a <x>"},
    {"zh", "commonUntilTime", "在<x>前"},
    {"de", "commonErrorCannotOpenFmt", "Kann <x> nicht öffnen."},
    {"es", "commonErrorCannotOpenFmt", "No se puede abrir <x>."},
    {"fr", "commonErrorCannotOpenFmt", "Impossible d'ouvrir <x>."},
    {"it", "commonErrorCannotOpenFmt", "Impossibile aprire <x>."},
    {"zh", "commonErrorCannotOpenFmt", "无法打开<x>。"},
    {"de", "warrantyScreenCaption",
     "Registrieren Sie Ihr Produkt und erhalten Sie eine kostenlose Garantieverlängerung von 12 "
     "Monaten.\n"
     "Zusätzlich zu unserer regulären 12-monatigen Garantie können Amazon/Walmart-Käufer die "
     "Garantie auf 24 "
     "Monate für ihre ORVO-Produkte verlängern.\n"
     "HINWEIS: Wenn Sie ein Produkt von der ORVO-Website kaufen, haben Sie bereits eine erweiterte "
     "Garantie, "
     "eine Verlängerung ist nicht erforderlich. \n"
     "Verlängerte Garantien gelten nicht für gebrauchte Artikel."},
    {"es", "warrantyScreenCaption",
     "Registre su producto y obtenga una extensión de garantía adicional gratuita de 12 meses.\n"
     "Además de nuestra garantía regular de 12 meses, los compradores de Amazon/Walmart pueden "
     "extender la "
     "garantía a 24 meses en sus productos ORVO.\n"
     "- NOTA: Si al comprar un producto en el sitio web de ORVO, usted ya tiene una garantía "
     "extendida, no se "
     "requiere una extensión. \n"
     "Las garantías ampliadas no son válidas para artículos usados."},
    {"fr", "warrantyScreenCaption",
     "Enregistrez votre produit et bénéficiez d'une extension de garantie gratuite de 12 mois "
     "supplémentaires.\n"
     "En plus de notre garantie habituelle de 12 mois, les acheteurs d'Amazon/Walmart peuvent "
     "étendre la "
     "garantie à 24 mois sur leurs produits ORVO.\n"
     "NOTE : Si vous achetez un produit sur le site Web de ORVO, vous bénéficiez déjà d'une "
     "extension de "
     "garantie, aucune extension n'est nécessaire. \n"
     "Les extensions de garantie ne sont pas valables pour les articles d'occasion."},
    {"it", "warrantyScreenCaption",
     "Registra il tuo prodotto e ottieni un'estensione di garanzia gratuita di 12 mesi.\n"
     "Oltre alla nostra normale garanzia di 12 mesi, gli acquirenti di Amazon/Walmart possono "
     "estendere la "
     "garanzia a 24 mesi sui loro prodotti ORVO.\n"
     "NOTA: Se acquistando un prodotto dal sito web ORVO, hai già un'estensione di garanzia, non è "
     "necessaria "
     "alcuna estensione. \n"
     "Le estensioni di garanzia non sono valide per gli articoli usati."},
    {"zh", "warrantyScreenCaption",
     "注册您的产品并获得额外12个月的免费保修期延长。\n"
     "除了我们常规的12个月保修外，亚马逊/沃尔玛的买家可以将他们的ORVO产品的保修期延长到24个月。\n"
     "注意：如果从ORVO网站购买了产品，您就已经获得了延长的保修期，不需要延长。\n"
     "延长保修期对二手商品无效。\n"},
};

TEST(Catalogue, GivenEntriesAreWordForWord) {
    for (const auto& [language, key, expected] : kGivenEntries) {
        SCOPED_TRACE(std::string(language) + " " + std::string(key));
        const auto catalogue = catalogueOf(language);
        // A format key makes textOf return nothing, so the comparison falls through to formatOf. A
        // missing key then fails as an empty optional that does not equal the expected text.
        if (const auto text = catalogue->textOf(key))
            EXPECT_EQ(*text, expected);
        else
            EXPECT_EQ(catalogue->formatOf(key, "<x>"), expected);
    }
}

TEST(Catalogue, ProductAndLanguageNamesAreTheSameInEveryLanguage) {
    for (const auto language : kLanguages) {
        SCOPED_TRACE(std::string(language));
        const auto c = catalogueOf(language);
        EXPECT_EQ(c->appName(), "Pelora");
        EXPECT_EQ(c->commonEnglish(), "English");
        EXPECT_EQ(c->commonGerman(), "Deutsch");
        EXPECT_EQ(c->commonFrench(), "Français");
        EXPECT_EQ(c->commonItalian(), "Italiano");
        EXPECT_EQ(c->commonSpanish(), "Español");
        EXPECT_EQ(c->commonSimplifiedChinese(), "简体中文");
    }
}

TEST(Catalogue, OnlyTheChineseWarrantyCaptionEndsWithALineBreak) {
    for (const auto language : kLanguages) {
        const auto caption = catalogueOf(language)->warrantyScreenCaption();
        // True only for "zh", because only the Chinese caption in kGivenEntries ends with "\n".
        EXPECT_EQ(caption.ends_with('\n'), language == "zh") << language;
    }
}

TEST(Catalogue, CopyrightNoticeIgnoresItsArgument) {
    for (const auto language : kLanguages) {
        const auto c = catalogueOf(language);
        // Comparing each result against the empty-argument notice shows the text does not vary
        // with the argument.
        EXPECT_EQ(c->commonCopyRight("ORVO"), c->commonCopyRight("")) << language;
        EXPECT_EQ(c->commonCopyRight("Someone Else"), c->commonCopyRight("")) << language;
    }
}

struct LookupCase {
    util::Locale locale;
    std::string_view language;
    // A reference to the type_info object that typeid returns; such objects live for the whole
    // program.
    const std::type_info& type;
};

TEST(Lookup, SelectsByLanguageAloneIgnoringCountryAndScript) {
    const LookupCase cases[] = {
        {util::Locale("de"), "de", typeid(AppLocalizationsDe)},
        {util::Locale("de", std::nullopt, "AT"), "de", typeid(AppLocalizationsDe)},
        {util::Locale("en", std::nullopt, "US"), "en", typeid(AppLocalizationsEn)},
        {util::Locale("en", std::nullopt, "GB"), "en", typeid(AppLocalizationsEn)},
        {util::Locale("es", std::nullopt, "MX"), "es", typeid(AppLocalizationsEs)},
        {util::Locale("fr", std::nullopt, "CA"), "fr", typeid(AppLocalizationsFr)},
        {util::Locale("it"), "it", typeid(AppLocalizationsIt)},
        {util::Locale("zh", std::nullopt, "TW"), "zh", typeid(AppLocalizationsZh)},
        {util::Locale("zh", "Hant"), "zh", typeid(AppLocalizationsZh)},
        {util::Locale("zh", "Hans", "CN"), "zh", typeid(AppLocalizationsZh)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.toString());
        // isSupported must agree with lookup for every locale that lookup accepts.
        EXPECT_TRUE(AppLocalizations::delegate.isSupported(c.locale));
        const auto catalogue = lookupAppLocalizations(c.locale);
        // Country and script are dropped: de_AT, for example, reports just "de".
        EXPECT_EQ(catalogue->localeName(), c.language);
        // typeid applied to the dereferenced polymorphic object gives its dynamic type, so this
        // checks which concrete catalogue class was chosen.
        EXPECT_EQ(typeid(*catalogue), c.type);
    }
}

TEST(Lookup, UnsupportedLanguageFailsWithTheLocaleInTheMessage) {
    const util::Locale portuguese("pt", std::nullopt, "BR");
    EXPECT_FALSE(AppLocalizations::delegate.isSupported(portuguese));
    try {
        lookupAppLocalizations(portuguese);
        // Reached only if lookup returned instead of throwing.
        FAIL() << "pt_BR was loaded";
    } catch (const UnsupportedLocaleError& e) {
        // The message quotes the locale in its toString form, "pt_BR" here, and not as separate
        // parts.
        EXPECT_THAT(
            e.what(),
            StartsWith("AppLocalizations.delegate failed to load unsupported locale \"pt_BR\". "));
        EXPECT_THAT(e.what(), HasSubstr("generation"));
    }
    // The deprecated code is reported in its current form.
    EXPECT_THROW(AppLocalizations::delegate.load(util::Locale("iw")), UnsupportedLocaleError);
    EXPECT_FALSE(AppLocalizations::delegate.isSupported(util::Locale("iw")));
}

TEST(Delegate, LoadCompletesAtOnceWithSeparateEqualCatalogues) {
    const util::Locale locale("fr", std::nullopt, "FR");
    const auto first = AppLocalizations::delegate.load(locale);
    const auto second = AppLocalizations::delegate.load(locale);
    // load() has already finished when it returns. Checking isDone() first ensures get() reads a
    // completed result.
    ASSERT_TRUE(first.isDone());
    ASSERT_TRUE(second.isDone());
    // The two loads return distinct objects, yet the next line finds them equal through the
    // catalogue's operator==.
    EXPECT_NE(first.get().get(), second.get().get());
    EXPECT_EQ(*first.get(), *second.get());
    // Equality tells languages apart: a French catalogue does not equal an Italian one.
    EXPECT_FALSE(*first.get() == *AppLocalizations::delegate.load(util::Locale("it")).get());
    EXPECT_EQ(first.get()->localeName(), "fr");
}

TEST(Delegate, NeverReloadsAndListsTheSixLanguagesInOrder) {
    // Returns false even when compared with the same delegate.
    EXPECT_FALSE(AppLocalizations::delegate.shouldReload(AppLocalizations::delegate));
    std::vector<std::string> supported;
    for (const auto& locale : AppLocalizations::supportedLocales())
        supported.push_back(locale.toString());
    // Language-only locales print as the bare code, with no country part.
    EXPECT_EQ(supported, (std::vector<std::string>{"de", "en", "es", "fr", "it", "zh"}));
}

}  // namespace
}  // namespace pelora::l10n
