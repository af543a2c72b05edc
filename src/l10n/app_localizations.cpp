/*
 * Builds lookup tables that map each key string to its CatalogueTable member, defines the notice
 * accessors, and chooses a localization class per language. The key macros expand once per key, so
 * kNamedTexts and kNamedFormats each pair a key name with a member pointer. textOf() and
 * formatOf() scan these tables linearly and read the member through _table. The delegate judges
 * support by language code only. load() builds the localization at once and returns an already
 * completed future.
 */
#include "l10n/app_localizations.h"

#include <algorithm>
#include <array>

#include "pelora/product_settings.h"

namespace pelora::l10n {

namespace {

// The macro stringifies the key, so the name always matches the member it points at.
struct NamedText {
    std::string_view key;
    CatalogueText CatalogueTable::*entry;
};
struct NamedFormat {
    std::string_view key;
    CatalogueFormat CatalogueTable::*entry;
    bool takesHolder;  // a notice: the copyright holder replaces the argument
};

#define PELORA_L10N_NAMED_TEXT(key) NamedText{#key, &CatalogueTable::key},
constexpr NamedText kNamedTexts[] = {PELORA_L10N_TEXT_KEYS(PELORA_L10N_NAMED_TEXT)};
#undef PELORA_L10N_NAMED_TEXT

#define PELORA_L10N_NAMED_FORMAT(key) NamedFormat{#key, &CatalogueTable::key, false},
#define PELORA_L10N_NAMED_NOTICE(key) NamedFormat{#key, &CatalogueTable::key, true},
constexpr NamedFormat kNamedFormats[] = {
    PELORA_L10N_KEYS(PELORA_L10N_IGNORE_KEY, PELORA_L10N_NAMED_FORMAT, PELORA_L10N_NAMED_NOTICE)};
#undef PELORA_L10N_NAMED_FORMAT
#undef PELORA_L10N_NAMED_NOTICE

// Collects only the key names, in table order, for the static key lists below.
template <typename Named, std::size_t N>
std::vector<std::string_view> keysOf(const Named (&named)[N]) {
    std::vector<std::string_view> keys;
    keys.reserve(N);
    for (const auto& n : named) keys.push_back(n.key);
    return keys;
}

}  // namespace

// The argument is part of the key's shape, but the notice always names the
// copyright holder of the product settings.
#define PELORA_L10N_DEFINE_NOTICE(key)                                      \
    std::string AppLocalizations::key(std::string_view /*ignored*/) const { \
        return _table->key.format(product::kCopyrightHolder);               \
    }
PELORA_L10N_KEYS(PELORA_L10N_IGNORE_KEY, PELORA_L10N_IGNORE_KEY, PELORA_L10N_DEFINE_NOTICE)
#undef PELORA_L10N_DEFINE_NOTICE

std::optional<std::string_view> AppLocalizations::textOf(std::string_view key) const {
    // Linear scan; a key that matches no entry yields nullopt rather than throwing.
    for (const auto& named : kNamedTexts)
        if (named.key == key) return (_table->*named.entry).view();
    return std::nullopt;
}

std::optional<std::string> AppLocalizations::formatOf(std::string_view key,
                                                      std::string_view x) const {
    for (const auto& named : kNamedFormats)
        if (named.key == key)
            return (_table->*named.entry)
                .format(named.takesHolder ? std::string_view(product::kCopyrightHolder) : x);
    return std::nullopt;
}

const std::vector<std::string_view>& AppLocalizations::textKeys() {
    // Built on the first call and returned by reference, so callers may keep the reference for the
    // program's life.
    static const auto keys = keysOf(kNamedTexts);
    return keys;
}

const std::vector<std::string_view>& AppLocalizations::formatKeys() {
    static const auto keys = keysOf(kNamedFormats);
    return keys;
}

const std::vector<util::Locale>& AppLocalizations::supportedLocales() {
    // Must stay in step with lookupAppLocalizations(). isSupported() trusts this list, so a
    // language listed here without a class there makes load() throw UnsupportedLocaleError.
    static const std::vector<util::Locale> locales{util::Locale("de"), util::Locale("en"),
                                                   util::Locale("es"), util::Locale("fr"),
                                                   util::Locale("it"), util::Locale("zh")};
    return locales;
}

const AppLocalizationsDelegate AppLocalizations::delegate{};

UnsupportedLocaleError::UnsupportedLocaleError(const util::Locale& locale)
    : std::logic_error(
          "AppLocalizations.delegate failed to load unsupported locale \"" + locale.toString() +
          "\". This is likely an issue with the generation of the text catalogue: every "
          "language that the delegate reports as supported needs a catalogue of its own.") {}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const util::Locale& locale) {
    // Only the language counts: zh_TW, zh_Hant and zh_CN all get the Simplified Chinese texts.
    const std::string& language = locale.languageCode();
    // Each supported language maps to its own subclass; the region and script of the locale are
    // ignored.
    if (language == "de") return std::make_unique<AppLocalizationsDe>();
    if (language == "en") return std::make_unique<AppLocalizationsEn>();
    if (language == "es") return std::make_unique<AppLocalizationsEs>();
    if (language == "fr") return std::make_unique<AppLocalizationsFr>();
    if (language == "it") return std::make_unique<AppLocalizationsIt>();
    if (language == "zh") return std::make_unique<AppLocalizationsZh>();
    // Any other language, e.g. pt_BR, ends here.
    throw UnsupportedLocaleError(locale);
}

bool AppLocalizationsDelegate::isSupported(const util::Locale& locale) const {
    const auto& supported = AppLocalizations::supportedLocales();
    // Compares only language codes, so zh_TW counts as supported because zh is listed.
    return std::any_of(supported.begin(), supported.end(), [&](const util::Locale& s) {
        return s.languageCode() == locale.languageCode();
    });
}

core::Future<std::shared_ptr<const AppLocalizations>> AppLocalizationsDelegate::load(
    const util::Locale& locale) const {
    // The lookup runs synchronously, so an unsupported locale throws from load() itself instead of
    // yielding a failed future.
    return core::Future<std::shared_ptr<const AppLocalizations>>::ready(
        lookupAppLocalizations(locale));
}

bool AppLocalizationsDelegate::shouldReload(const AppLocalizationsDelegate& /*old*/) const {
    // Returning false means a replacement delegate never causes the texts to load again.
    return false;
}

}  // namespace pelora::l10n
