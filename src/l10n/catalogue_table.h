#pragma once

#include <string>
#include <string_view>

#include "l10n/app_localizations_keys.h"

namespace pelora::l10n {

// One finished text of a language. It has no default value, so a language
// table that leaves a key out fails to compile instead of showing "".
class CatalogueText {
public:
    consteval CatalogueText(const char* text)
        : _text(text) {}  // NOLINT: written as a literal in the tables

    constexpr std::string_view view() const { return _text; }

private:
    std::string_view _text;
};

// A text with exactly one "{}" where the argument goes, e.g. "在{}前". The
// placeholder is checked at compile time; the text is kept split around it so
// that formatting is one allocation and two copies.
class CatalogueFormat {
public:
    consteval CatalogueFormat(const char* pattern) {  // NOLINT: written as a literal in the tables
        const std::string_view text(pattern);
        const auto at = text.find("{}");
        if (at == std::string_view::npos || text.find("{}", at + 2) != std::string_view::npos)
            throw "a catalogue format needs exactly one {} placeholder";
        _before = text.substr(0, at);
        _after = text.substr(at + 2);
    }

    constexpr std::string_view before() const { return _before; }
    constexpr std::string_view after() const { return _after; }

    std::string format(std::string_view argument) const {
        std::string result;
        result.reserve(_before.size() + argument.size() + _after.size());
        result.append(_before).append(argument).append(_after);
        return result;
    }

private:
    std::string_view _before;
    std::string_view _after;
};

// The texts of one language, one member per key in the order of the key list.
// Each language defines one constant of this type with designated initializers.
struct CatalogueTable {
#define PELORA_L10N_TABLE_TEXT(key) CatalogueText key;
#define PELORA_L10N_TABLE_FORMAT(key) CatalogueFormat key;
    PELORA_L10N_KEYS(PELORA_L10N_TABLE_TEXT, PELORA_L10N_TABLE_FORMAT, PELORA_L10N_TABLE_FORMAT)
#undef PELORA_L10N_TABLE_TEXT
#undef PELORA_L10N_TABLE_FORMAT
};

}  // namespace pelora::l10n
