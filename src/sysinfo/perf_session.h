#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sysinfo/perf_rows.h"
#include "sysinfo/wbem/com_ptr.h"
#include "sysinfo/wbem/wbem.h"
#include "sysinfo/wmi_win32_perf_data.h"

namespace pelora::sysinfo {

// The COM objects of one sampling loop of the performance monitor: a WMI
// connection, a high-performance refresher and one refreshed object per
// row of wmiPerfObjectProperties(). Everything it obtained is released when it is destroyed (or by
// release()), whichever step failed. COM must be initialised on the thread.
class PerfSession {
public:
    explicit PerfSession(wbem::Runtime& runtime);
    ~PerfSession() { release(); }
    PerfSession(const PerfSession&) = delete;
    PerfSession& operator=(const PerfSession&) = delete;

    // Creates and connects the locator, creates the refresher and obtains its
    // configuration interface. Raises ComError.
    void connect();
    // Adds every row to the refresher in table order. Returns the failing
    // result of AddObjectByPath or AddEnum, or S_OK when all were added.
    wbem::HRESULT addRows();

    // Refreshes and reads one sample. Counters that cannot be read fall back:
    // rows 1, 2, 3 and 5 to 0, rows 4 and 6 to the value of `previous`.
    WmiWin32PerfData sample(const std::optional<WmiWin32PerfData>& previous);

    // Releases the row objects in row order, then the refresher and its
    // configuration interface, then the namespace and the locator.
    void release();

private:
    using RowObject = std::variant<std::monostate, wbem::ComPtr<wbem::ObjectAccess>,
                                   wbem::ComPtr<wbem::HiPerfEnum>>;
    using RowResult = std::variant<std::monostate, std::uint32_t, NamedCounters>;

    RowResult readPathRow(wbem::ObjectAccess& object, std::size_t row) const;
    RowResult readEnumRow(wbem::HiPerfEnum& hiPerfEnum, std::size_t row) const;

    wbem::Runtime& _runtime;
    const std::vector<WmiPerfObjectProperty>& _rows;
    // The rows' property names as WMI takes them, converted once.
    std::vector<std::u16string> _properties;
    std::vector<std::optional<std::u16string>> _keyProperties;

    wbem::ComPtr<wbem::Locator> _locator;
    wbem::ComPtr<wbem::Services> _services;
    wbem::ComPtr<wbem::Refresher> _refresher;
    wbem::ComPtr<wbem::ConfigureRefresher> _configureRefresher;
    std::vector<RowObject> _rowObjects;  // at the rows' positions
};

}  // namespace pelora::sysinfo
