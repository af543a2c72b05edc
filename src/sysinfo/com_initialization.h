#pragma once

#include <optional>

#include "sysinfo/wbem/wbem.h"

namespace pelora::sysinfo {

// COM on the calling thread, initialised at most once per owner: the access
// object on the UI thread has one, and each inventory worker has its own.
class ComInitialization {
public:
    // Initialises COM as a single-threaded apartment and sets the process-wide
    // security, unless this owner already did. Security that was already set
    // by anyone (RPC_E_TOO_LATE) leaves COM usable; every other failure raises
    // a ComError with its code.
    void initialize(wbem::Runtime& runtime);

    // Leaves the apartment as often as this owner entered it, and forgets the result,
    // so that the next initialize() starts again.
    void uninitialize(wbem::Runtime& runtime);

    // The result of this owner's last initialisation step, if any.
    std::optional<wbem::HRESULT> result() const { return _result; }

private:
    std::optional<wbem::HRESULT> _result;
    // Successful CoInitializeEx calls, each owing a CoUninitialize. Kept apart
    // from the result, which the security step overwrites: a failed security
    // step makes the next initialize() enter again.
    int _entered = 0;
};

}  // namespace pelora::sysinfo
