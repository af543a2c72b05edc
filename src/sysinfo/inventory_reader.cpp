/*
 * Runs one WQL query per inventory row on a WMI connection that lives only for this call. ComScope
 * enters COM before the query and leaves it afterwards. Each row's instance values are gathered by
 * the query callback, then either the last one is kept or the row's reducer combines them. The
 * outcome is stored in a map keyed by the row itself.
 */
#include "sysinfo/inventory_reader.h"

#include "sysinfo/com_initialization.h"
#include "sysinfo/wbem/utf16.h"
#include "sysinfo/wmi_query.h"

namespace pelora::sysinfo {

using namespace wbem;

namespace {

// Leaves COM on every way out of the read, errors included.
class ComScope {
public:
    explicit ComScope(Runtime& runtime) : _runtime(runtime) { _com.initialize(runtime); }
    // Leaves the apartment as many times as it was entered and clears the result, whether the read
    // returned or threw.
    ~ComScope() { _com.uninitialize(_runtime); }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    Runtime& _runtime;
    ComInitialization _com;
};

}  // namespace

WmiInventoryResult getWmiObjectProperties(Runtime& runtime, const std::vector<WmiInventoryProperty>& rows) {
    ComScope com(runtime);
    // Declared after the scope so that they are released before COM is left.
    ComPtr<Locator> locator = createLocator(runtime);
    ComPtr<Services> services;
    connectWMI(runtime, *locator.get(), services);

    WmiInventoryResult result;
    for (const auto& row : rows) {
        const std::u16string property = toUtf16(row.property);
        std::vector<WmiInventoryProperty::Pair> pairs;
        std::optional<std::string> last;
        // A row whose query fails to run gets no entry and does not stop the other rows.
        const bool ran = runQuery(*services.get(), wqlQueryText(row.clazz, row.query), [&](ClassObject& object) {
            auto value = readStringProperty(object, property);
            if (!value) return;
            if (row.group)
                pairs.emplace_back(std::string(), toUtf8(*value));
            else
                last = toUtf8(*value);
        });
        if (!ran) continue;
        // A grouped row always gets an entry, even with no values; its text is whatever the
        // reducer returns for none, e.g. "0" for sumOrZero. A plain row gets an entry only when
        // some instance had a value.
        if (row.group)
            result.emplace(row, row.group->reduce(pairs));
        else if (last)
            result.emplace(row, std::move(*last));
    }
    return result;
}

}  // namespace pelora::sysinfo
