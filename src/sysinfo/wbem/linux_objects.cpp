/*
 * Implements the COM-shaped WMI objects of the Linux backend in two groups. For the inventory, a
 * locator connects only to ROOT\CIMV2 and returns a services object that holds the shared Machine.
 * ExecQuery parses the WQL, asks inventoryInstances for the class, keeps the instances whose
 * conditions all match, and hands them to an enumerator that moves each one into an instance
 * object as Next asks for it. For the monitor, a refresher creates one RefresherState on first
 * use, records which counter sources its added objects need, and samples only those on each
 * Refresh. Path objects and hi-perf enumerators read their values from that shared state.
 */
#include "sysinfo/wbem/linux_objects.h"

#include <atomic>
#include <string>
#include <vector>

#include "sysinfo/wbem/com_ptr.h"
#include "sysinfo/wbem/linux_instance.h"
#include "sysinfo/wbem/linux_inventory.h"
#include "sysinfo/wbem/linux_perf.h"
#include "sysinfo/wbem/wql.h"

namespace pelora::sysinfo::wbem::linux_backend {

namespace {

// Reference counting and QueryInterface for every object below. `Base` is
// the COM-shaped interface (or a class joining several).
template <typename Base>
class RefCounted : public Base {
public:
    std::uint32_t AddRef() override { return ++_refs; }
    std::uint32_t Release() override {
        const std::uint32_t left = --_refs;
        // The returned count comes from the local copy, because `_refs` must not be read once the
        // object has deleted itself.
        if (left == 0) delete this;
        return left;
    }
    // A reference is added only when `interfaceFor` finds the interface; otherwise `*out` is left
    // as nullptr.
    HRESULT QueryInterface(const Guid& iid, Unknown** out) override {
        if (!out) return kEInvalidArg;
        *out = interfaceFor(iid);
        if (!*out) return kENoInterface;
        AddRef();
        return kSOk;
    }

protected:
    // The object under interface `iid`, or nullptr.
    virtual Unknown* interfaceFor(const Guid& iid) = 0;

private:
    // Starts at one, so whoever calls `new` owns the first reference and must release it.
    std::atomic<std::uint32_t> _refs{1};
};

// --- Inventory ---

class InstanceObject final : public RefCounted<ClassObject> {
public:
    explicit InstanceObject(Instance instance) : _instance(std::move(instance)) {}

    // The checks run in a fixed order. An unknown property gives kWbemENotFound. An Unavailable
    // property returns its stored failure code even when `value` is null. Only after that is a
    // missing `value` rejected.
    HRESULT Get(std::u16string_view name, std::int32_t, Variant* value, std::int32_t* type,
                std::int32_t* flavor) override {
        const PropertyValue* property = _instance.find(name);
        if (!property) return kWbemENotFound;
        if (property->kind == PropertyValue::Kind::Unavailable) return property->failure;
        if (!value) return kWbemEInvalidParameter;
        *value = property->kind == PropertyValue::Kind::String ? Variant::string(property->text)
                                                               : Variant::other();
        if (type) *type = property->cimType;
        if (flavor) *flavor = 0;
        return kSOk;
    }

protected:
    // Every iid is refused, so QueryInterface on an instance always fails with kENoInterface.
    Unknown* interfaceFor(const Guid&) override { return nullptr; }

private:
    Instance _instance;
};

class InstanceEnumerator final : public RefCounted<Enumerator> {
public:
    explicit InstanceEnumerator(std::vector<Instance> instances)
        : _instances(std::move(instances)) {}

    // Each call moves up to `count` instances out of the vector, so every instance is handed out
    // once. Each one goes out as a new object carrying one reference that the caller owns. With 3
    // instances and count 2, the first call returns 2 and kSOk, the second returns 1 and
    // kWbemSFalse, and any later call returns 0 and kWbemSFalse.
    HRESULT Next(std::int32_t, std::uint32_t count, ClassObject** objects,
                 std::uint32_t* returned) override {
        if (!objects || !returned) return kWbemEInvalidParameter;
        *returned = 0;
        while (*returned < count && _next < _instances.size()) {
            objects[(*returned)++] = new InstanceObject(std::move(_instances[_next++]));
        }
        return *returned == count ? kSOk : kWbemSFalse;
    }

protected:
    Unknown* interfaceFor(const Guid&) override { return nullptr; }

private:
    std::vector<Instance> _instances;
    // Index of the next instance to hand out; the entries before it have been moved from.
    std::size_t _next = 0;
};

// The conditions are joined by AND, and each is compared case-insensitively on the property's
// condition text. A property that is missing or Unavailable fails its condition. A query with no
// conditions matches every instance.
bool satisfies(const Instance& instance, const WqlQuery& query) {
    for (const auto& condition : query.conditions) {
        const PropertyValue* property = instance.find(condition.property);
        if (!property || property->kind == PropertyValue::Kind::Unavailable ||
            !equalsIgnoringCase(property->conditionText(), condition.value)) {
            return false;
        }
    }
    return true;
}

class LinuxServices final : public RefCounted<Services> {
public:
    explicit LinuxServices(std::shared_ptr<const Machine> machine) : _machine(std::move(machine)) {}

    // `*out` is cleared first, so every failure leaves it null. A class outside the inventory
    // yields an empty enumerator with kSOk, not an error.
    HRESULT ExecQuery(std::u16string_view language, std::u16string_view query, std::int32_t, void*,
                      Enumerator** out) override {
        if (!out) return kWbemEInvalidParameter;
        *out = nullptr;
        if (!equalsIgnoringCase(language, u"WQL")) return kWbemEInvalidQueryType;
        const auto parsed = parseWql(query);
        if (!parsed) return kWbemEInvalidQuery;
        std::vector<Instance> matching;
        for (auto& instance : inventoryInstances(*_machine, parsed->className)) {
            if (satisfies(instance, *parsed)) matching.push_back(std::move(instance));
        }
        *out = new InstanceEnumerator(std::move(matching));
        return kSOk;
    }

    // Read by the refresher to find the machine its counters should sample.
    const std::shared_ptr<const Machine>& machine() const { return _machine; }

protected:
    Unknown* interfaceFor(const Guid&) override { return nullptr; }

private:
    std::shared_ptr<const Machine> _machine;
};

class LinuxLocator final : public RefCounted<Locator> {
public:
    explicit LinuxLocator(std::shared_ptr<const Machine> machine) : _machine(std::move(machine)) {}

    HRESULT ConnectServer(std::u16string_view networkResource, std::optional<std::u16string_view>,
                          std::optional<std::u16string_view>, std::optional<std::u16string_view>,
                          std::int32_t, std::optional<std::u16string_view>, void*,
                          Services** out) override {
        if (!out) return kWbemEInvalidParameter;
        *out = nullptr;
        // Only this exact namespace is accepted, compared case-insensitively; any other string,
        // including one with a server prefix, gives kWbemEInvalidNamespace.
        if (!equalsIgnoringCase(networkResource, u"ROOT\\CIMV2")) return kWbemEInvalidNamespace;
        *out = new LinuxServices(_machine);
        return kSOk;
    }

protected:
    Unknown* interfaceFor(const Guid& iid) override {
        return iid == kIidWbemLocator ? this : nullptr;
    }

private:
    std::shared_ptr<const Machine> _machine;
};

// --- Monitor ---

enum class PerfClass { Memory, Disk, Processor };

// Property handles: fixed numbers, the same for every object.
enum Handle : std::int32_t {
    // Handles start at 1 and the rest follow in order. kName is shared by the Disk and Processor
    // classes, and Memory has no Name handle.
    kName = 1,
    kAvailableMBytes,
    kPercentFreeSpace,
    kFreeMegabytes,
    kPercentProcessorTime,
    kPercentIdleTime,
};

struct PerfClassInfo {
    PerfClass perfClass;
    std::u16string_view name;
    PerfCounters::Source source;
};

// Maps each supported WMI performance class to its PerfClass and to the PerfCounters source bit
// its values need.
constexpr PerfClassInfo kPerfClasses[] = {
    {PerfClass::Memory, u"Win32_PerfFormattedData_PerfOS_Memory", PerfCounters::kMemory},
    {PerfClass::Disk, u"Win32_PerfFormattedData_PerfDisk_LogicalDisk", PerfCounters::kDisk},
    {PerfClass::Processor, u"Win32_PerfFormattedData_PerfOS_Processor", PerfCounters::kProcessor},
};

// Case-insensitive lookup by class name; nullptr for any class not in the table.
const PerfClassInfo* perfClass(std::u16string_view name) {
    for (const auto& info : kPerfClasses) {
        if (equalsIgnoringCase(info.name, name)) return &info;
    }
    return nullptr;
}

// A property is found only under its own class. For example, Name on the Memory class gives
// nullopt, and callers turn that into kWbemENotFound.
std::optional<Handle> handleOf(PerfClass c, std::u16string_view property) {
    struct Entry {
        PerfClass perfClass;
        std::u16string_view property;
        Handle handle;
    };
    static constexpr Entry kProperties[] = {
        {PerfClass::Memory, u"AvailableMBytes", kAvailableMBytes},
        {PerfClass::Disk, u"Name", kName},
        {PerfClass::Disk, u"PercentFreeSpace", kPercentFreeSpace},
        {PerfClass::Disk, u"FreeMegabytes", kFreeMegabytes},
        {PerfClass::Processor, u"Name", kName},
        {PerfClass::Processor, u"PercentProcessorTime", kPercentProcessorTime},
        {PerfClass::Processor, u"PercentIdleTime", kPercentIdleTime},
    };
    for (const auto& e : kProperties) {
        if (e.perfClass == c && equalsIgnoringCase(e.property, property)) return e.handle;
    }
    return std::nullopt;
}

// What the refresher's objects share: the counters and which of them the
// added objects need.
struct RefresherState {
    // The counters get their own Machine, because PerfCounters takes one by value.
    explicit RefresherState(const Machine& machine) : counters(machine) {}
    PerfCounters counters;
    // Union of the Source bits of every object added so far; Refresh samples exactly these.
    unsigned sources = 0;

    // Windows' formatted processor counters are rates from the first sample
    // on. Reading /proc/stat once when the first processor object is added
    // gives the first Refresh, one monitor period later, a period to measure.
    void add(unsigned source) {
        // Only the first object that brings in the processor bit triggers the extra read. Later
        // processor objects do not sample again.
        const bool firstProcessor =
            (source & PerfCounters::kProcessor) && !(sources & PerfCounters::kProcessor);
        sources |= source;
        if (firstProcessor) counters.refresh(PerfCounters::kProcessor);
    }
};

// A refreshed object: either one named instance (added by path) or the
// instance at a position of its class's enumeration (handed out by a hi-perf
// enumerator). Its values are those of the refresher's last sample.
class PerfObject final : public RefCounted<ObjectAccess> {
public:
    // Path objects pass a `name`. Enumerator objects pass nullopt and their position, which then
    // selects the processor by index.
    PerfObject(std::shared_ptr<RefresherState> state, PerfClass perfClass,
               std::optional<std::u16string> name, std::size_t index = 0)
        : _state(std::move(state)), _class(perfClass), _name(std::move(name)), _index(index) {}

    // A counter property yields only an opaque variant typed as uint32; its number is read through
    // ReadDWORD. Name fails with kWbemENotFound when the object's processor is absent from the
    // last sample.
    HRESULT Get(std::u16string_view name, std::int32_t, Variant* value, std::int32_t* type,
                std::int32_t* flavor) override {
        const auto handle = handleOf(_class, name);
        if (!handle) return kWbemENotFound;
        if (!value) return kWbemEInvalidParameter;
        if (*handle == kName) {
            const auto instanceName = this->instanceName();
            if (!instanceName) return kWbemENotFound;
            *value = Variant::string(std::u16string(*instanceName));
            if (type) *type = kCimString;
        } else {
            // Counters are 32-bit integers: not text.
            *value = Variant::other();
            if (type) *type = kCimUint32;
        }
        if (flavor) *flavor = 0;
        return kSOk;
    }
    HRESULT GetPropertyHandle(std::u16string_view name, std::int32_t* type,
                              std::int32_t* handle) override {
        const auto found = handleOf(_class, name);
        if (!found) return kWbemENotFound;
        // The type follows from the handle alone: string for Name, uint32 for every counter.
        if (type) *type = *found == kName ? kCimString : kCimUint32;
        if (handle) *handle = *found;
        return kSOk;
    }
    // A handle that does not belong to the object's class, kName included, gives
    // kWbemEInvalidParameter. A counter with no value yet gives kWbemEFailed. That happens for
    // memory when meminfo could not be read, for disk before its first refresh, and for a
    // processor missing from the last sample.
    HRESULT ReadDWORD(std::int32_t handle, std::uint32_t* value) override {
        if (!value) return kWbemEInvalidParameter;
        std::optional<std::uint32_t> read;
        const PerfCounters& c = _state->counters;
        switch (_class) {
            case PerfClass::Memory:
                if (handle == kAvailableMBytes)
                    read = c.availableMBytes();
                else
                    return kWbemEInvalidParameter;
                break;
            case PerfClass::Disk:
                if (handle == kPercentFreeSpace)
                    read = c.diskPercentFreeSpace();
                else if (handle == kFreeMegabytes)
                    read = c.diskFreeMegabytes();
                else
                    return kWbemEInvalidParameter;
                break;
            case PerfClass::Processor: {
                if (handle != kPercentIdleTime && handle != kPercentProcessorTime) {
                    return kWbemEInvalidParameter;
                }
                const PerfCounters::Processor* p = processor();
                if (p)
                    read =
                        handle == kPercentIdleTime ? p->percentIdleTime : p->percentProcessorTime;
                break;
            }
        }
        if (!read) return kWbemEFailed;
        *value = *read;
        return kSOk;
    }

protected:
    Unknown* interfaceFor(const Guid& iid) override {
        return iid == kIidWbemObjectAccess ? this : nullptr;
    }

private:
    // Named objects look their processor up by name in the last sample. Positional ones take the
    // entry at `_index`. The result is re-fetched on every read, because a refresh can rebuild the
    // vector.
    const PerfCounters::Processor* processor() const {
        const auto& all = _state->counters.processors();
        if (_name) return _state->counters.processor(*_name);
        return _index < all.size() ? &all[_index] : nullptr;
    }
    // The memory singleton has no instance name, and the disk object always stands for "_Total".
    std::optional<std::u16string_view> instanceName() const {
        switch (_class) {
            case PerfClass::Memory:
                return std::nullopt;
            case PerfClass::Disk:
                return u"_Total";
            case PerfClass::Processor:
                if (const auto* p = processor()) return std::u16string_view(p->name);
                return std::nullopt;
        }
        return std::nullopt;
    }

    // Shared with the refresher and every other object, so the counters live as long as any of
    // them.
    std::shared_ptr<RefresherState> _state;
    PerfClass _class;
    std::optional<std::u16string> _name;
    std::size_t _index;
};

// Hands out one object per instance of its class in the last sample. The
// objects are kept and handed out again, so sampling allocates nothing once
// the number of instances is known.
class PerfEnum final : public RefCounted<HiPerfEnum> {
public:
    PerfEnum(std::shared_ptr<RefresherState> state, PerfClass perfClass)
        : _state(std::move(state)), _class(perfClass) {}

    // The count is the number of processors in the last sample, or 1 for the Memory and Disk
    // classes. `*returned` is set to that count before the room check, so the caller learns the
    // size it needs. With 4 CPUs there are 5 entries (0 to 3, then _Total); a room of 4 returns
    // kWbemEBufferTooSmall with `*returned` set to 5. An empty processor list returns kSOk with no
    // objects, and `objects` may then be null.
    HRESULT GetObjects(std::int32_t, std::uint32_t room, ObjectAccess** objects,
                       std::uint32_t* returned) override {
        if (!returned) return kWbemEInvalidParameter;
        const std::size_t count =
            _class == PerfClass::Processor ? _state->counters.processors().size() : 1;
        *returned = std::uint32_t(count);
        if (room < count) return kWbemEBufferTooSmall;
        if (count > 0 && !objects) return kWbemEInvalidParameter;
        // The pool only grows. If fewer processors appear later, the extra objects are kept but
        // not handed out.
        while (_pool.size() < count) {
            _pool.push_back(ComPtr<PerfObject>::adopt(
                new PerfObject(_state, _class, std::nullopt, _pool.size())));
        }
        for (std::size_t i = 0; i < count; ++i) {
            // The caller gets its own reference to each object, and the pool keeps its reference
            // so the same objects come back on the next call.
            _pool[i]->AddRef();
            objects[i] = _pool[i].get();
        }
        return kSOk;
    }

protected:
    Unknown* interfaceFor(const Guid&) override { return nullptr; }

private:
    std::shared_ptr<RefresherState> _state;
    PerfClass _class;
    std::vector<ComPtr<PerfObject>> _pool;
};

// "Class.Name=\"value\"" (or 'value'), or "Class=@" for a singleton.
struct ObjectPath {
    std::u16string_view className;
    std::optional<std::u16string> name;
};

// A trailing "=@" marks a singleton, and everything before it is the class name. Otherwise the
// path is split at the first '.', the key must be Name in any case, and the value must be wrapped
// in matching quotes. No unescaping is done. `Class.Name="0"` gives class "Class" and name "0",
// while `Name=""` gives an empty name. The class name is a view into `path`.
std::optional<ObjectPath> parseObjectPath(std::u16string_view path) {
    if (path.ends_with(u"=@")) return ObjectPath{path.substr(0, path.size() - 2), std::nullopt};
    const std::size_t dot = path.find(u'.');
    if (dot == std::u16string_view::npos) return std::nullopt;
    std::u16string_view key = path.substr(dot + 1);
    const std::size_t eq = key.find(u'=');
    if (eq == std::u16string_view::npos || !equalsIgnoringCase(key.substr(0, eq), u"Name")) {
        return std::nullopt;
    }
    std::u16string_view value = key.substr(eq + 1);
    if (value.size() < 2 || (value.front() != u'"' && value.front() != u'\'') ||
        value.back() != value.front()) {
        return std::nullopt;
    }
    return ObjectPath{path.substr(0, dot), std::u16string(value.substr(1, value.size() - 2))};
}

// Memory accepts only the singleton form, and Disk only "_Total". Processor accepts "_Total" or
// any string of digits, without checking it against the current processors. A path such as "99" is
// therefore accepted, and its reads later fail with kWbemEFailed. "007" is also accepted but never
// matches the name "7".
bool validInstance(PerfClass c, const std::optional<std::u16string>& name) {
    switch (c) {
        case PerfClass::Memory:
            return !name;
        case PerfClass::Disk:
            return name == u"_Total";
        case PerfClass::Processor:
            if (!name || name->empty()) return false;
            if (*name == u"_Total") return true;
            for (char16_t ch : *name) {
                if (ch < u'0' || ch > u'9') return false;
            }
            return true;
    }
    return false;
}

// Joins the two refresher interfaces into one class, so that RefCounted can derive from a single
// base.
class RefresherInterfaces : public Refresher, public ConfigureRefresher {};

class LinuxRefresher final : public RefCounted<RefresherInterfaces> {
public:
    // Before any object is added there is no state and nothing is sampled. The result is kSOk even
    // when the reads fail.
    HRESULT Refresh(std::int32_t) override {
        if (_state) _state->counters.refresh(_state->sources);
        return kSOk;
    }
    // `ns` must be a services object of this backend. The path, the class and the instance are
    // each checked before the state is created, so a rejected path neither creates the state nor
    // adds its source. The returned object carries one reference for the caller.
    HRESULT AddObjectByPath(Services* ns, std::u16string_view path, std::int32_t, void*,
                            ClassObject** refreshable, std::int32_t* id) override {
        if (!refreshable) return kWbemEInvalidParameter;
        *refreshable = nullptr;
        auto* services = dynamic_cast<LinuxServices*>(ns);
        if (!services) return kWbemEInvalidParameter;
        const auto parsed = parseObjectPath(path);
        if (!parsed) return kWbemEInvalidObjectPath;
        const PerfClassInfo* info = perfClass(parsed->className);
        if (!info) return kWbemEInvalidClass;
        if (!validInstance(info->perfClass, parsed->name)) return kWbemENotFound;
        auto& state = stateFor(*services);
        state.add(info->source);
        *refreshable = new PerfObject(_state, info->perfClass, parsed->name);
        // Ids count up from 1 and are shared by AddObjectByPath and AddEnum.
        if (id) *id = _nextId++;
        return kSOk;
    }
    // Unlike AddObjectByPath, there is no instance name to validate; only the class is checked.
    HRESULT AddEnum(Services* ns, std::u16string_view className, std::int32_t, void*,
                    HiPerfEnum** hiPerfEnum, std::int32_t* id) override {
        if (!hiPerfEnum) return kWbemEInvalidParameter;
        *hiPerfEnum = nullptr;
        auto* services = dynamic_cast<LinuxServices*>(ns);
        if (!services) return kWbemEInvalidParameter;
        const PerfClassInfo* info = perfClass(className);
        if (!info) return kWbemEInvalidClass;
        auto& state = stateFor(*services);
        state.add(info->source);
        *hiPerfEnum = new PerfEnum(_state, info->perfClass);
        if (id) *id = _nextId++;
        return kSOk;
    }

protected:
    Unknown* interfaceFor(const Guid& iid) override {
        // Each base is returned as its own subobject, so both interface pointers refer to this
        // same object.
        if (iid == kIidWbemRefresher) return static_cast<Refresher*>(this);
        if (iid == kIidWbemConfigureRefresher) return static_cast<ConfigureRefresher*>(this);
        return nullptr;
    }

private:
    // The counters read the machine of the namespace the first object was
    // added from.
    RefresherState& stateFor(const LinuxServices& services) {
        if (!_state) _state = std::make_shared<RefresherState>(*services.machine());
        return *_state;
    }

    std::shared_ptr<RefresherState> _state;
    std::int32_t _nextId = 1;
};

}  // namespace

// The caller owns the single reference of the new locator.
Locator* newLocator(std::shared_ptr<const Machine> machine) {
    return new LinuxLocator(std::move(machine));
}

// On success QueryInterface raises the count to 2, and the Release drops the creation reference,
// leaving the caller's. On failure the Release brings the count to 0, deleting the refresher, and
// nullptr is returned.
Unknown* newRefresher(const Guid& iid) {
    auto* refresher = new LinuxRefresher;
    Unknown* out = nullptr;
    if (failed(refresher->QueryInterface(iid, &out))) out = nullptr;
    static_cast<Refresher*>(refresher)->Release();
    return out;
}

// Identifies this backend's services objects by their dynamic type.
bool isServices(Unknown* object) {
    return dynamic_cast<LinuxServices*>(object) != nullptr;
}

}  // namespace pelora::sysinfo::wbem::linux_backend
