#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/broadcast_channel.h"
#include "core/future.h"
#include "core/stream.h"
#include "core/value_wrapper.h"
#include "sysinfo/wbem/com_ptr.h"
#include "sysinfo/wbem/wbem.h"
#include "sysinfo/wmi_win32_perf_data.h"
#include "sysinfo/wmi_win32_properties.h"

namespace pelora::sysinfo {

// The inventory read found nothing at all (every query failed).
class WmiLoadError : public std::runtime_error {
public:
    WmiLoadError() : std::runtime_error("Cannot load wmi object") {}
};

// The application's one access object for WMI: the hardware inventory, read
// once on a worker thread and cached, and the performance monitor, which
// samples on the main loop's timers while it runs.
//
// Used on the main loop's thread. The monitor's loop and pending reads keep
// the object's state alive, so an access object that is replaced while its
// loop is stopping still ends that loop and tidies up.
//
// Failures of the monitor's set-up: one while adding a row to the refresher
// tidies up (the monitor is stopped and can start again); an earlier one
// leaves the running mark set without a loop, so starts do nothing until
// stopPerfMonitor(). Either way the COM objects obtained are released.
class WmiWin32 {
public:
    static constexpr std::int64_t kMinIntervalSeconds = 1;
    static constexpr std::int64_t kMaxIntervalSeconds = 65535;

    explicit WmiWin32(wbem::Runtime& runtime = wbem::platformRuntime());
    WmiWin32(const WmiWin32&) = delete;
    WmiWin32& operator=(const WmiWin32&) = delete;

    // --- State ---
    const std::optional<WmiWin32Properties>& wmiWin32Properties() const;
    const std::optional<WmiWin32PerfData>& wmiWin32PerfData() const;
    std::optional<wbem::HRESULT> comInitResult() const;
    std::int64_t intervalSeconds() const;
    // Clamped to 1..65535; a running loop uses the new period from its next wait on.
    void setIntervalSeconds(std::int64_t seconds);
    bool isPerfMonitorRunning() const;

    // --- COM on the calling (main) thread ---
    // Initialises COM for this object once; raises ComError.
    void _initializeCOM();
    // Connects `locator` to ROOT\CIMV2; raises ComError.
    wbem::HRESULT connectWMI(wbem::Locator& locator, wbem::ComPtr<wbem::Services>& services);
    // Completes after `ms` on the main loop's timer.
    static core::Future<core::Done> delay(std::chrono::milliseconds ms);

    // --- Inventory ---
    // The cached record, or a fresh read on a worker thread that is then cached
    // and published. Fails with ComError or WmiLoadError; nothing is cached then.
    core::Future<WmiWin32Properties> getWin32properties();
    // This object's cached record first (if any), then every record published
    // by any access object.
    core::Stream<std::optional<WmiWin32Properties>> wmiWin32PropertiesChanges();

    // --- Performance monitor ---
    // Stores the clamped period; a changed period with the monitor running
    // stops it first (so that the loop comes back with the new period). Then
    // starts the monitor unless it runs. Completes once sampling is set up,
    // or fails with the set-up's ComError.
    core::Future<core::Done> startPerfMonitor(std::int64_t intervalSeconds);
    // Clears the running mark at once and completes 200 ms later. The loop
    // ends and tidies up when its current wait runs out, unless a start
    // revives it before then.
    core::Future<core::Done> stopPerfMonitor();
    // Starts the monitor (without waiting; a failed start is logged), then
    // delivers the latest cached sample (if any) and every sample published
    // by any access object. Cancelling does not stop the monitor.
    core::Stream<std::optional<WmiWin32PerfData>> wmiWin32PerfDataChanges();

    // --- Class-wide channels: they outlive a replaced access object ---
    static core::BroadcastChannel<core::ValueWrapper<WmiWin32Properties>>& _wmiWin32PropertiesChangeListener();
    static core::BroadcastChannel<core::ValueWrapper<WmiWin32PerfData>>& _wmiWin32PerfDataChangeListener();

private:
    // Everything the monitor's loop and pending reads need outlives this
    // object while they run.
    struct State;
    static core::Future<core::Done> startPerfMonitor(const std::shared_ptr<State>& state,
                                                     std::int64_t intervalSeconds);
    static core::Future<core::Done> _startPerfMonitor(const std::shared_ptr<State>& state);
    static void scheduleSample(const std::shared_ptr<State>& state);
    static void sampleOrLeave(const std::shared_ptr<State>& state);
    static void tidyUp(State& state);

    std::shared_ptr<State> _state;
};

}  // namespace pelora::sysinfo
