/*
 * Emulates the COM runtime on Linux for the WMI algorithms. It tracks per-thread initialisation
 * counts and a process-wide security flag under one mutex. It creates locator and refresher
 * objects that read a shared, immutable machine description. Each thread must call CoInitializeEx
 * before CoInitializeSecurity or CoCreateInstance; otherwise both return CO_E_NOTINITIALIZED.
 */
#include <map>
#include <mutex>
#include <thread>

#include "sysinfo/wbem/linux_objects.h"
#include "sysinfo/wbem/linux_runtime.h"

namespace pelora::sysinfo::wbem {

namespace {

inline constexpr HRESULT kClassENoAggregation = hresult(0x80040110);

// COM's rules without COM: each thread initialises for itself (S_OK, then
// S_FALSE while initialised, RPC_E_CHANGED_MODE for another apartment kind),
// CoUninitialize undoes one initialisation, and the process-wide security
// can be set once; later attempts get RPC_E_TOO_LATE.
class LinuxRuntime final : public Runtime {
public:
    explicit LinuxRuntime(linux_backend::Machine machine)
        : _machine(std::make_shared<const linux_backend::Machine>(std::move(machine))) {}

    // Example: an apartment-threaded init gives S_OK (count 1) and a second gives S_FALSE (count
    // 2). A multithreaded call then gives RPC_E_CHANGED_MODE and leaves the count at 2, so two
    // CoUninitialize calls are needed to undo it.
    HRESULT CoInitializeEx(void*, std::uint32_t coinit) override {
        std::lock_guard lock(_mutex);
        // operator[] creates a zero-count entry for a thread seen for the first time, which the
        // code below fills in.
        Apartment& apartment = _threads[std::this_thread::get_id()];
        const bool singleThreaded = coinit & kCoinitApartmentThreaded;
        if (apartment.initCount > 0) {
            if (apartment.singleThreaded != singleThreaded) return kRpcEChangedMode;
            ++apartment.initCount;
            return kSFalse;
        }
        apartment.singleThreaded = singleThreaded;
        apartment.initCount = 1;
        return kSOk;
    }
    HRESULT CoInitializeSecurity(void*, std::int32_t, void*, void*, std::uint32_t, std::uint32_t,
                                 void*, std::uint32_t, void*) override {
        std::lock_guard lock(_mutex);
        if (!initialisedHere()) return kCoENotInitialized;
        // The flag is per process, not per thread: a second thread that initialises and then asks
        // also gets RPC_E_TOO_LATE.
        if (_securitySet) return kRpcETooLate;
        _securitySet = true;
        return kSOk;
    }
    void CoUninitialize() override {
        std::lock_guard lock(_mutex);
        auto found = _threads.find(std::this_thread::get_id());
        // Uninitialising a thread that never initialised does nothing. The entry is erased when
        // its count reaches zero, so initialisedHere turns false for that thread.
        if (found == _threads.end()) return;
        if (--found->second.initCount == 0) _threads.erase(found);
    }
    HRESULT CoCreateInstance(const Guid& clsid, Unknown* outer, std::uint32_t, const Guid& iid,
                             Unknown** out) override {
        if (!out) return kEInvalidArg;
        *out = nullptr;
        {
            // The lock covers only this check; the object creation below touches no runtime state.
            std::lock_guard lock(_mutex);
            if (!initialisedHere()) return kCoENotInitialized;
        }
        if (outer) return kClassENoAggregation;
        if (clsid == kClsidWbemLocator) {
            if (iid != kIidWbemLocator) return kENoInterface;
            *out = linux_backend::newLocator(_machine);
            return kSOk;
        }
        if (clsid == kClsidWbemRefresher) {
            *out = linux_backend::newRefresher(iid);
            // newRefresher yields null for an interface it does not offer, which becomes
            // E_NOINTERFACE.
            return *out ? kSOk : kENoInterface;
        }
        return kRegdbEClassNotReg;
    }
    HRESULT CoSetProxyBlanket(Unknown* proxy, std::uint32_t, std::uint32_t,
                              std::optional<std::u16string_view>, std::uint32_t, std::uint32_t,
                              void*, std::uint32_t) override {
        if (!proxy) return kEInvalidArg;
        // Only a services object accepts a blanket; any other object gets E_NOINTERFACE.
        return linux_backend::isServices(proxy) ? kSOk : kENoInterface;
    }

private:
    struct Apartment {
        int initCount = 0;
        bool singleThreaded = false;
    };

    // Reads _threads, so callers must hold _mutex.
    bool initialisedHere() const { return _threads.contains(std::this_thread::get_id()); }

    std::shared_ptr<const linux_backend::Machine> _machine;
    std::mutex _mutex;
    std::map<std::thread::id, Apartment> _threads;
    bool _securitySet = false;
};

}  // namespace

std::unique_ptr<Runtime> makeLinuxRuntime(linux_backend::Machine machine) {
    return std::make_unique<LinuxRuntime>(std::move(machine));
}

Runtime& platformRuntime() {
    // Built on the first call with a default-constructed machine and kept for the life of the
    // process.
    static LinuxRuntime runtime{linux_backend::Machine{}};
    return runtime;
}

}  // namespace pelora::sysinfo::wbem
