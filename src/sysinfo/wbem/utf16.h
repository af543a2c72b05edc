#pragma once

#include <string>
#include <string_view>

namespace pelora::sysinfo {

// WMI speaks UTF-16; the records hold UTF-8. Unpaired surrogates become U+FFFD.
std::string toUtf8(std::u16string_view text);
// Invalid UTF-8 sequences become U+FFFD.
std::u16string toUtf16(std::string_view text);

}  // namespace pelora::sysinfo
