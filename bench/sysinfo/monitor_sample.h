#pragma once

#include <optional>
#include <stdexcept>

#include "sysinfo/com_initialization.h"
#include "sysinfo/perf_session.h"
#include "sysinfo/wbem/wbem.h"
#include "sysinfo/wmi_win32_perf_data.h"

namespace pelora::sysinfo::bench {

// The monitor's refresher set up on this machine, sampled as the running
// monitor does between its waits.
class MonitorSampler {
public:
    MonitorSampler() : _session(wbem::platformRuntime()) {
        _com.initialize(wbem::platformRuntime());
        _session.connect();
        if (wbem::failed(_session.addRows())) throw std::runtime_error("cannot add the monitor rows");
    }
    ~MonitorSampler() {
        _session.release();
        _com.uninitialize(wbem::platformRuntime());
    }
    const WmiWin32PerfData& sample() {
        _last = _session.sample(_last);
        return *_last;
    }

private:
    ComInitialization _com;
    PerfSession _session;
    std::optional<WmiWin32PerfData> _last;
};

}  // namespace pelora::sysinfo::bench
