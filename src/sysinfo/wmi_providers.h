#pragma once

#include <memory>
#include <optional>

#include "core/provider.h"
#include "sysinfo/wmi_win32.h"

namespace pelora::sysinfo {

// The application's one WMI access object. Refreshing it (the device
// screen's refresh) brings a new, empty object; the class-wide channels stay.
inline const auto wmiProvider = core::Provider<std::shared_ptr<WmiWin32>>(
    "wmiProvider", [](core::Ref&) { return std::make_shared<WmiWin32>(); });

// The inventory record while a screen watches it: loading until the first
// record arrives.
inline const auto wmiPropertiesChangeProvider =
    core::StreamProvider<std::optional<WmiWin32Properties>>::autoDispose(
        "wmiPropertiesChangeProvider",
        [](core::Ref& ref) { return ref.watch(wmiProvider)->wmiWin32PropertiesChanges(); });

// The latest performance sample while a screen watches it. Watching starts
// the monitor; only stopPerfMonitor() stops it.
inline const auto wmiPerfDataChangeProvider =
    core::StreamProvider<std::optional<WmiWin32PerfData>>::autoDispose(
        "wmiPerfDataChangeProvider",
        [](core::Ref& ref) { return ref.watch(wmiProvider)->wmiWin32PerfDataChanges(); });

}  // namespace pelora::sysinfo
