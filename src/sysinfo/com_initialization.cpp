/*
 * Enters a single-threaded COM apartment, then sets process-wide security, keeping the last result
 * and a count of entries. That count lets uninitialize() balance every successful entry.
 */
#include "sysinfo/com_initialization.h"

#include "sysinfo/com_error.h"

namespace pelora::sysinfo {

using namespace wbem;

void ComInitialization::initialize(Runtime& runtime) {
    // A repeat call after success or RPC_E_TOO_LATE does nothing. After any other failure it tries
    // both steps again.
    if (_result && (succeeded(*_result) || *_result == kRpcETooLate)) return;

    _result = runtime.CoInitializeEx(nullptr, kCoinitApartmentThreaded);
    if (succeeded(*_result)) {
        // Counted as soon as CoInitializeEx succeeds, so a later security failure still leaves one
        // CoUninitialize owed.
        ++_entered;
        _result = runtime.CoInitializeSecurity(nullptr, -1, nullptr, nullptr, kRpcCAuthnLevelDefault,
                                               kRpcCImpLevelImpersonate, nullptr, kEoacNone, nullptr);
        if (succeeded(*_result)) return;
    }
    // Another path of this process set the security first: COM is usable.
    if (*_result == kRpcETooLate) return;
    // Reached when CoInitializeEx failed, or when security failed with a code other than
    // RPC_E_TOO_LATE.
    throw ComError(*_result);
}

void ComInitialization::uninitialize(Runtime& runtime) {
    for (; _entered > 0; --_entered) runtime.CoUninitialize();
    _result.reset();
}

}  // namespace pelora::sysinfo
