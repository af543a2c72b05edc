/*
 * Keeps a WMI refresher over the monitor rows and reads one sample from it per call: connect(),
 * then addRows(), then sample() as often as wanted, and release() at the end. _rowObjects holds
 * one entry per added row, in row order: a refreshable object for PATH rows and a high-performance
 * enumerator for ENUM rows. It stays index-aligned with _rows, _properties and _keyProperties.
 * sample() refreshes them all, reads each into a RowResult, and builds a WmiWin32PerfData from the
 * previous sample.
 */
#include "sysinfo/perf_session.h"

#include "sysinfo/com_error.h"
#include "sysinfo/wbem/utf16.h"
#include "sysinfo/wmi_query.h"

namespace pelora::sysinfo {

using namespace wbem;

namespace {

// GetPropertyHandle, then ReadDWORD with the handle; none if either fails.
std::optional<std::uint32_t> readDword(ObjectAccess& object, std::u16string_view property) {
    std::int32_t type = 0;
    std::int32_t handle = 0;
    if (failed(object.GetPropertyHandle(property, &type, &handle))) return std::nullopt;
    std::uint32_t value = 0;
    if (failed(object.ReadDWORD(handle, &value))) return std::nullopt;
    return value;
}

}  // namespace

// Converts property names to UTF-16 once, so each sample reuses them.
PerfSession::PerfSession(Runtime& runtime) : _runtime(runtime), _rows(wmiPerfObjectProperties()) {
    for (const auto& row : _rows) {
        _properties.push_back(toUtf16(row.property));
        _keyProperties.push_back(row.keyProperty ? std::optional(toUtf16(*row.keyProperty)) : std::nullopt);
    }
}

void PerfSession::connect() {
    _locator = createLocator(_runtime);
    connectWMI(_runtime, *_locator.get(), _services);
    // Any failure to create the refresher or get its configuration interface raises ComError.
    throwIfFailed(createInstance(_runtime, kClsidWbemRefresher, kIidWbemRefresher, _refresher));
    throwIfFailed(queryInterface(_refresher.get(), kIidWbemConfigureRefresher, _configureRefresher));
}

// Stops at the first row the refresher refuses and returns that code, keeping the rows added
// before it. A failed interface query throws instead.
HRESULT PerfSession::addRows() {
    for (const auto& row : _rows) {
        const std::u16string clazz = toUtf16(row.clazz);
        if (row.refreshType == WmiPerfRefreshType::PATH) {
            ComPtr<ClassObject> refreshable;
            const HRESULT hr = _configureRefresher->AddObjectByPath(_services.get(), clazz, 0, nullptr,
                                                                    refreshable.put(), nullptr);
            if (failed(hr)) return hr;
            ComPtr<ObjectAccess> access;
            throwIfFailed(queryInterface(refreshable.get(), kIidWbemObjectAccess, access));
            _rowObjects.emplace_back(std::move(access));
        } else {
            ComPtr<HiPerfEnum> hiPerfEnum;
            std::int32_t id = 0;
            const HRESULT hr =
                _configureRefresher->AddEnum(_services.get(), clazz, 0, nullptr, hiPerfEnum.put(), &id);
            if (failed(hr)) return hr;
            _rowObjects.emplace_back(std::move(hiPerfEnum));
        }
    }
    return kSOk;
}

PerfSession::RowResult PerfSession::readPathRow(ObjectAccess& object, std::size_t row) const {
    if (auto value = readDword(object, _properties[row])) return *value;
    return {};
}

PerfSession::RowResult PerfSession::readEnumRow(HiPerfEnum& hiPerfEnum, std::size_t row) const {
    std::uint32_t count = 0;
    // The first call, with no buffer, only asks for the instance count. Any other answer than
    // WBEM_E_BUFFER_TOO_SMALL, or zero instances, gives an empty result.
    if (hiPerfEnum.GetObjects(0, 0, nullptr, &count) != kWbemEBufferTooSmall || count == 0) return {};
    std::vector<ObjectAccess*> raw(count, nullptr);
    std::uint32_t returned = 0;
    const HRESULT hr = hiPerfEnum.GetObjects(0, count, raw.data(), &returned);
    // Owned from here on, so every object is released by the end of the sample.
    std::vector<ComPtr<ObjectAccess>> objects;
    objects.reserve(count);
    // Adopted before the result is checked, so objects handed over by a failed call are still
    // released.
    for (ObjectAccess* object : raw)
        if (object) objects.push_back(ComPtr<ObjectAccess>::adopt(object));
    if (failed(hr)) return {};

    const auto& keyProperty = _keyProperties[row];
    // Without a key property, an ENUM row reads the first instance's counter as a path row would.
    if (!keyProperty) {
        if (objects.empty()) return {};
        return readPathRow(*objects.front().get(), row);
    }
    std::vector<WmiPerfObjectProperty::Pair> pairs;
    pairs.reserve(objects.size());
    // An instance whose counter or name cannot be read is skipped, not counted as zero.
    for (const auto& object : objects) {
        auto value = readDword(*object.get(), _properties[row]);
        if (!value) continue;
        auto key = readStringProperty(*object.get(), *keyProperty);
        if (!key) continue;
        pairs.emplace_back(toUtf8(*key), *value);
    }
    // Relies on every row with a key property also having a reducer, as the last monitor row does.
    return _rows[row].group->reduce(pairs);
}

WmiWin32PerfData PerfSession::sample(const std::optional<WmiWin32PerfData>& previous) {
    _refresher->Refresh(0);  // its result is not examined: unreadable rows fall back below

    std::vector<RowResult> results;
    results.reserve(_rowObjects.size());
    for (std::size_t row = 0; row < _rowObjects.size(); ++row) {
        // Each row is read by the kind of object addRows stored for it. A slot left empty by
        // release() adds no result.
        if (auto* access = std::get_if<ComPtr<ObjectAccess>>(&_rowObjects[row]))
            results.push_back(readPathRow(*access->get(), row));
        else if (auto* hiPerfEnum = std::get_if<ComPtr<HiPerfEnum>>(&_rowObjects[row]))
            results.push_back(readEnumRow(*hiPerfEnum->get(), row));
    }
    auto counter = [&](std::size_t row) -> std::optional<std::int64_t> {
        // A row that yielded nothing, or named counters, gives no scalar.
        if (auto* value = std::get_if<std::uint32_t>(&results[row])) return *value;
        return std::nullopt;
    };
    auto counters = [&](std::size_t row) -> std::optional<NamedCounters> {
        // Moves the list out of results; each row index is read once below.
        if (auto* value = std::get_if<NamedCounters>(&results[row])) return std::move(*value);
        return std::nullopt;
    };
    // Counters 0, 1, 2 and 4 fall back to 0 when unreadable. Processor time and the per-processor
    // list are passed as none, and copyWith on the previous sample decides what stands for them.
    const WmiWin32PerfData base = previous.value_or(WmiWin32PerfData{});
    return base.copyWith({
        .memoryAvailableMBytes = counter(0).value_or(0),
        .logicalDiskTotalPercentFreeSpace = counter(1).value_or(0),
        .logicalDiskTotalFreeMegabytes = counter(2).value_or(0),
        .processorPercentProcessorTime = counter(3),
        .processorPercentIdleTime = counter(4).value_or(0),
        .processorPercentIdleTimeList = counters(5),
    });
}

void PerfSession::release() {
    // Drops the COM references in roughly the reverse order of connect(): first the row objects,
    // then the refresher interfaces, services and locator.
    for (auto& object : _rowObjects) object = std::monostate{};
    _rowObjects.clear();
    _refresher.reset();
    _configureRefresher.reset();
    _services.reset();
    _locator.reset();
}

}  // namespace pelora::sysinfo
