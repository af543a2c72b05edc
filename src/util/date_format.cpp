#include "util/date_format.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace pelora::util {

namespace {

// ICU reports warnings (such as a fallback to a parent locale's data) through
// the same status as errors; only U_FAILURE means the result is unusable.
void check(UErrorCode status, const char* step) {
    if (U_FAILURE(status))
        throw DateFormatError(std::string(step) + " failed: " + u_errorName(status));
}

}  // namespace

std::string formatDateYMMMd(std::int64_t millisecondsSinceEpoch, const Locale& locale) {
    const icu::Locale icuLocale = icu::Locale::createFromName(locale.toString().c_str());
    if (icuLocale.isBogus()) throw DateFormatError("no ICU locale for " + locale.toString());

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    check(status, "creating the date pattern generator");
    const icu::UnicodeString pattern =
        generator->getBestPattern(icu::UnicodeString(u"yMMMd"), status);
    check(status, "finding the yMMMd pattern");

    icu::SimpleDateFormat format(pattern, icuLocale, status);
    check(status, "creating the date format");
    // Read the zone afresh on every call: ICU's default zone is fixed at first
    // use, but the user may change the system's zone while the app runs.
    format.adoptTimeZone(icu::TimeZone::detectHostTimeZone());

    icu::UnicodeString text;
    format.format(static_cast<UDate>(millisecondsSinceEpoch), text, status);
    check(status, "formatting the date");
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

}  // namespace pelora::util
