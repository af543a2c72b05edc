/*
 * Builds the message texts for COM failures through formatted(): ComError's "COM error 0x…" and
 * hresultText's bare code.
 */
#include "sysinfo/com_error.h"

#include <cstdint>
#include <cstdio>

namespace pelora::sysinfo {

namespace {

std::string formatted(const char* prefix, wbem::HRESULT hr) {
    char text[48];
    // Cast to unsigned 32 bits first so that a negative failure code prints as eight hex digits,
    // e.g. 0x80040154, not with a sign. The 48-byte buffer fits the prefix used by ComError plus
    // the code.
    std::snprintf(text, sizeof text, "%s0x%08X", prefix, static_cast<unsigned>(static_cast<std::uint32_t>(hr)));
    return text;
}

}  // namespace

ComError::ComError(wbem::HRESULT hr) : std::runtime_error(formatted("COM error ", hr)), _hresult(hr) {}

std::string hresultText(wbem::HRESULT hr) { return formatted("", hr); }

}  // namespace pelora::sysinfo
