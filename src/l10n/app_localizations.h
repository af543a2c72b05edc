#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/future.h"
#include "l10n/app_localizations_keys.h"
#include "l10n/catalogue_table.h"
#include "util/locale.h"

namespace pelora::l10n {

class AppLocalizationsDelegate;

// The catalogue of every text the user sees, in one language. One accessor
// per key of app_localizations_keys.h:
//   std::string_view appName() const;                       plain keys
//   std::string commonUntilTime(std::string_view x) const;  keys with an argument
// Plain texts live in static storage; formatting allocates only the result.
// Catalogue objects hold no state: two catalogues of one language are equal.
class AppLocalizations {
public:
    virtual ~AppLocalizations() = default;

    // The toolkit-facing delegate: which languages exist and how to load them.
    static const AppLocalizationsDelegate delegate;

    // de, en, es, fr, it, zh: bare language codes, in this order.
    static const std::vector<util::Locale>& supportedLocales();

    // The language code of this catalogue ("de", "en", ...).
    std::string_view localeName() const { return _localeName; }

#define PELORA_L10N_DECLARE_TEXT(key) \
    std::string_view key() const {    \
        return _table->key.view();    \
    }
#define PELORA_L10N_DECLARE_FORMAT(key)         \
    std::string key(std::string_view x) const { \
        return _table->key.format(x);           \
    }
#define PELORA_L10N_DECLARE_NOTICE(key) std::string key(std::string_view ignored) const;
    PELORA_L10N_KEYS(PELORA_L10N_DECLARE_TEXT, PELORA_L10N_DECLARE_FORMAT,
                     PELORA_L10N_DECLARE_NOTICE)
#undef PELORA_L10N_DECLARE_TEXT
#undef PELORA_L10N_DECLARE_FORMAT
#undef PELORA_L10N_DECLARE_NOTICE

    // Access by key name, for the QML bridge: the plain text of `key`, or none
    // when `key` is not a plain key.
    std::optional<std::string_view> textOf(std::string_view key) const;
    // The text of the argument-taking `key` with `x`, or none when `key` does
    // not take an argument.
    std::optional<std::string> formatOf(std::string_view key, std::string_view x) const;

    // Every plain key, and every key that takes an argument, in key-list order.
    static const std::vector<std::string_view>& textKeys();
    static const std::vector<std::string_view>& formatKeys();

    bool operator==(const AppLocalizations& other) const {
        return _table == other._table;
    }

protected:
    AppLocalizations(std::string_view localeName, const CatalogueTable& table)
        : _localeName(localeName), _table(&table) {}

private:
    std::string_view _localeName;
    const CatalogueTable* _table;
};

// One class per language; each is defined in its own app_localizations_<code>.cpp.
class AppLocalizationsDe final : public AppLocalizations {
public:
    AppLocalizationsDe();
};
class AppLocalizationsEn final : public AppLocalizations {
public:
    AppLocalizationsEn();
};
class AppLocalizationsEs final : public AppLocalizations {
public:
    AppLocalizationsEs();
};
class AppLocalizationsFr final : public AppLocalizations {
public:
    AppLocalizationsFr();
};
class AppLocalizationsIt final : public AppLocalizations {
public:
    AppLocalizationsIt();
};
class AppLocalizationsZh final : public AppLocalizations {
public:
    AppLocalizationsZh();
};

// A catalogue was asked for in a language that has none. Callers check
// isSupported first, so this marks a programming error.
class UnsupportedLocaleError : public std::logic_error {
public:
    explicit UnsupportedLocaleError(const util::Locale& locale);
};

// A new catalogue for the locale's language; country and script are ignored
// (zh_TW gets the Simplified Chinese catalogue). Throws UnsupportedLocaleError
// for any other language.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const util::Locale& locale);

// Answers the toolkit's questions about the catalogue.
class AppLocalizationsDelegate {
public:
    // True exactly for the languages de, en, es, fr, it and zh.
    bool isSupported(const util::Locale& locale) const;
    // Already completed: loading never waits. Throws like lookupAppLocalizations.
    core::Future<std::shared_ptr<const AppLocalizations>> load(const util::Locale& locale) const;
    // The catalogues never change while the program runs.
    bool shouldReload(const AppLocalizationsDelegate& old) const;
};

}  // namespace pelora::l10n
