#include "sysinfo/com_error.h"

#include <cstdint>
#include <cstdio>

namespace pelora::sysinfo {

ComError::ComError(wbem::HRESULT hr) : std::runtime_error("COM error " + hresultText(hr)), _hresult(hr) {}

std::string hresultText(wbem::HRESULT hr) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(static_cast<std::uint32_t>(hr)));
    return text;
}

}  // namespace pelora::sysinfo
