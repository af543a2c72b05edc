#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "util/locale.h"

namespace pelora::util {

// ICU could not build or apply the date pattern of a locale.
class DateFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The calendar date of the moment `millisecondsSinceEpoch` (UTC), taken in the
// machine's current local time zone and written with the language's best
// pattern for the skeleton "yMMMd": "Jan 5, 2026" in English, "2026年1月5日" in
// Chinese. Returns UTF-8.
std::string formatDateYMMMd(std::int64_t millisecondsSinceEpoch, const Locale& locale);

}  // namespace pelora::util
