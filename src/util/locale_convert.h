#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "util/locale.h"

namespace pelora::util {

// A stored language tag of the form language[_script][_country] as a locale:
// "de", "zh_CN", "zh_Hans_CN". A tag of three parts whose third is empty reads
// its second part as the country ("zh_Hans_" is zh with country Hans). Parts
// after the third are ignored; an empty part means that part is absent. None
// when the tag has no language code.
std::optional<Locale> localeFromLanguageTag(std::string_view tag);

// `locale` itself when `supportedLocales` holds an equal one; otherwise the
// first supported locale of the same language (deprecated codes compare as
// their current ones); otherwise none.
std::optional<Locale> localeBestMatch(const std::optional<Locale>& locale,
                                      std::span<const Locale> supportedLocales);

}  // namespace pelora::util
