#pragma once

#include <stdexcept>
#include <string>

#include "sysinfo/wbem/wbem.h"

namespace pelora::sysinfo {

// A failed COM call: carries the HRESULT it returned.
class ComError : public std::runtime_error {
public:
    explicit ComError(wbem::HRESULT hr);
    wbem::HRESULT hresult() const { return _hresult; }

private:
    wbem::HRESULT _hresult;
};

// Raises ComError for a failure code; success codes pass.
inline void throwIfFailed(wbem::HRESULT hr) {
    if (wbem::failed(hr)) throw ComError(hr);
}

// "0x80040154": the code as Windows tools print it.
std::string hresultText(wbem::HRESULT hr);

}  // namespace pelora::sysinfo
