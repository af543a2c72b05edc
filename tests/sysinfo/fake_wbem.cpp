/*
 * Implements the scripted WMI fake declared in fake_wbem.h. One FakeState holds the scripted
 * results, the test data, the call log and the live-object counts. The runtime and every object it
 * hands out keep a shared_ptr to that state. Control runs from CoCreateInstance to a Locator, then
 * ConnectServer to Services, ExecQuery to an Enumerator and Next to class objects. A second path
 * runs from a Refresher through AddObjectByPath or AddEnum to a HiPerfEnum and GetObjects. Each
 * method records its call first, then validates, consumes its scripted result and builds new
 * objects; each new object starts with one reference that the caller owns.
 */
#include "sysinfo/fake_wbem.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "sysinfo/wbem/utf16.h"
#include "sysinfo/wbem/wql.h"

namespace pelora::sysinfo::wbem::testing {

// The 40-byte buffer holds the 38 characters of the braced form plus the terminator: 32 hex
// digits, 4 dashes and 2 braces.
std::string guidText(const Guid& g) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                  unsigned(g.data1), unsigned(g.data2), unsigned(g.data3), g.data4[0], g.data4[1],
                  g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
    return buf;
}

// Joins the arguments with ", ", so name "Get" with args {"Name", "0"} gives "Get(Name, 0)", and a
// call with no arguments gives "Release()".
std::string Call::text() const {
    std::string out = name + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) out += ", ";
        out += args[i];
    }
    return out + ")";
}

// Everything the fake's objects share. One recursive mutex: a call may
// release objects (and so log) while it holds the lock.
struct FakeState {
    // Mutable so that the const observers on FakeWbem can lock it too.
    mutable std::recursive_mutex mutex;
    std::vector<Call> calls;
    // Maps each label to the number of objects built minus those destroyed; the FakeObject
    // constructor increments it and the final Release decrements it.
    std::map<std::string, int> live;

    ScriptedResult connect;
    // Searched linearly by equality, so Guid needs only operator==; the first entry for an iid
    // wins.
    std::vector<std::pair<Guid, ScriptedResult>> queryInterface;
    std::map<std::u16string, std::deque<FakeInstance>> instances;
    // A fixed result per exact query text, returned on every matching ExecQuery and never
    // consumed, unlike defaultQuery, which is taken one per call.
    std::map<std::u16string, HRESULT> queryResults;
    ScriptedResult defaultQuery;
    ScriptedResult next;
    ScriptedResult refresh;
    // Counted before the scripted result is taken, so failed refreshes count too.
    int refreshes = 0;
    std::map<std::u16string, HRESULT> addObjectResults;
    // std::map never moves its nodes on insertion, so the pointers that refreshable objects keep
    // into this map stay valid as other paths are added.
    std::map<std::u16string, FakeInstance> pathObjects;
    std::map<std::u16string, HRESULT> addEnumResults;
    std::map<std::u16string, std::vector<FakeInstance>> enumInstances;
    std::map<std::u16string, ScriptedResult> getObjects;
    // Handle n names handleNames[n-1], so 0 is never a valid handle; the table is shared, so a
    // name gets the same handle on every object.
    std::vector<std::u16string> handleNames;
    // Shared by AddObjectByPath and AddEnum; ids run 1, 2, 3 across both and are assigned only on
    // success.
    std::int32_t nextRefresherId = 1;

    // Locks on its own, so callers may record with or without already holding the recursive mutex.
    void record(std::string name, std::string object, std::vector<std::string> args) {
        std::lock_guard lock(mutex);
        calls.push_back({std::move(name), std::move(object), std::move(args)});
    }
    // Returns S_OK when nothing is scripted for the iid; otherwise consumes one result from that
    // iid's ScriptedResult.
    HRESULT takeQueryInterface(const Guid& iid) {
        std::lock_guard lock(mutex);
        for (auto& [g, r] : queryInterface) {
            if (g == iid) return r.take();
        }
        return kSOk;
    }
    // Assigns handles in first-use order: "A" gets 1, "B" gets 2, and "A" again gets 1.
    std::int32_t handleFor(std::u16string_view name) {
        std::lock_guard lock(mutex);
        for (std::size_t i = 0; i < handleNames.size(); ++i) {
            if (handleNames[i] == name) return std::int32_t(i + 1);
        }
        handleNames.emplace_back(name);
        return std::int32_t(handleNames.size());
    }
};

namespace {

std::string arg(std::int64_t v) {
    return std::to_string(v);
}
// Any non-null pointer is logged as "ptr", whatever it points to.
std::string arg(const void* p) {
    return p ? "ptr" : "null";
}
std::string arg(std::u16string_view s) {
    return toUtf8(s);
}
// An absent string is logged as "null"; a present empty string is logged as "".
std::string arg(std::optional<std::u16string_view> s) {
    return s ? toUtf8(*s) : "null";
}

// Gives every fake object a label for the call log and the live count.
class Labelled {
public:
    virtual ~Labelled() = default;
    virtual const std::string& label() const = 0;
};

// Fake objects are logged by their label; an Unknown that is not a fake object is logged as "ptr".
std::string arg(Unknown* object) {
    if (!object) return "null";
    if (auto* l = dynamic_cast<Labelled*>(object)) return l->label();
    return "ptr";
}

// Reference counting and QueryInterface shared by the fake objects. `Base`
// is the COM-shaped interface (or a class combining several).
template <typename Base>
class FakeObject : public Base, public Labelled {
public:
    // The live count rises here; the reference count starts at 1, and the caller that receives the
    // new object owns that reference.
    FakeObject(std::shared_ptr<FakeState> state, std::string label)
        : _state(std::move(state)), _label(std::move(label)) {
        std::lock_guard lock(_state->mutex);
        ++_state->live[_label];
    }

    // Not recorded and takes no lock; the counter is atomic.
    std::uint32_t AddRef() override { return ++_refs; }
    // Only the last release records a call and lowers the live count. After delete this no member
    // is touched, so the result comes from the local `left`.
    std::uint32_t Release() override {
        const std::uint32_t left = --_refs;
        if (left == 0) {
            _state->record("Release", _label, {});
            {
                std::lock_guard lock(_state->mutex);
                --_state->live[_label];
            }
            delete this;
        }
        return left;
    }
    // A null out gives E_INVALIDARG. An unsupported iid gives E_NOINTERFACE without consuming any
    // script. A scripted failure leaves *out null and adds no reference. On success the scripted
    // HRESULT itself is returned, so a non-S_OK success code passes through.
    HRESULT QueryInterface(const Guid& iid, Unknown** out) override {
        _state->record("QueryInterface", _label, {guidText(iid)});
        if (!out) return kEInvalidArg;
        *out = nullptr;
        Unknown* found = interfaceFor(iid);
        if (!found) return kENoInterface;
        const HRESULT hr = _state->takeQueryInterface(iid);
        if (failed(hr)) return hr;
        AddRef();
        *out = found;
        return hr;
    }
    const std::string& label() const override { return _label; }

protected:
    // Each subclass maps an iid to the matching this-pointer, or returns nullptr when the
    // interface is unsupported.
    virtual Unknown* interfaceFor(const Guid& iid) = 0;
    FakeState& state() { return *_state; }
    // Objects created by this object pass this on, so they share the same log, scripts and counts.
    const std::shared_ptr<FakeState>& sharedState() { return _state; }

private:
    std::shared_ptr<FakeState> _state;
    std::string _label;
    std::atomic<std::uint32_t> _refs{1};
};

// An instance of a query, a refreshable path object or an object of a
// hi-perf enumerator. Path objects read the fake's live data; the others a
// copy taken when they were handed out.
class FakeClassObject final : public FakeObject<ObjectAccess> {
public:
    // This form points _data at the object's own _copy, so later test edits do not reach it.
    FakeClassObject(std::shared_ptr<FakeState> state, std::string label, FakeInstance copy)
        : FakeObject(std::move(state), std::move(label)), _copy(std::move(copy)), _data(&_copy) {}
    // This form reads the state's entry directly, under the state mutex, so a test edit shows up
    // at the next Get or ReadDWORD.
    FakeClassObject(std::shared_ptr<FakeState> state, std::string label, const FakeInstance* live)
        : FakeObject(std::move(state), std::move(label)), _data(live) {}

    // The order of checks matters: a scripted failure beats everything, and an unlisted name gives
    // kWbemENotFound even when value is null. Strings report kCimString, other types 0, and flavor
    // is always 0.
    HRESULT Get(std::u16string_view name, std::int32_t flags, Variant* value, std::int32_t* type,
                std::int32_t* flavor) override {
        state().record("Get", label(), {arg(name), arg(flags)});
        std::lock_guard lock(state().mutex);
        const std::u16string key(name);
        if (auto f = _data->getFailures.find(key); f != _data->getFailures.end()) return f->second;
        auto v = _data->values.find(key);
        if (v == _data->values.end()) return kWbemENotFound;
        if (!value) return kWbemEInvalidParameter;
        *value = v->second;
        if (type) *type = v->second.type == Variant::Type::String ? kCimString : 0;
        if (flavor) *flavor = 0;
        return kSOk;
    }
    // Only names in `dwords` get a handle; the handle comes from the shared table, not from this
    // object.
    HRESULT GetPropertyHandle(std::u16string_view name, std::int32_t* type,
                              std::int32_t* handle) override {
        state().record("GetPropertyHandle", label(), {arg(name)});
        std::lock_guard lock(state().mutex);
        const std::u16string key(name);
        if (auto f = _data->handleFailures.find(key); f != _data->handleFailures.end()) {
            return f->second;
        }
        if (!_data->dwords.contains(key)) return kWbemENotFound;
        if (type) *type = kCimUint32;
        if (handle) *handle = state().handleFor(key);
        return kSOk;
    }
    // The handle is checked against 1..handleNames.size(), resolved to a name, then looked up in
    // this object's data. A handle obtained from another object therefore works here if this
    // object has the name.
    HRESULT ReadDWORD(std::int32_t handle, std::uint32_t* value) override {
        state().record("ReadDWORD", label(), {arg(handle)});
        std::lock_guard lock(state().mutex);
        if (handle < 1 || std::size_t(handle) > state().handleNames.size() || !value) {
            return kWbemEInvalidParameter;
        }
        const std::u16string& name = state().handleNames[handle - 1];
        if (auto f = _data->readFailures.find(name); f != _data->readFailures.end()) {
            return f->second;
        }
        auto v = _data->dwords.find(name);
        if (v == _data->dwords.end()) return kWbemEInvalidParameter;
        *value = v->second;
        return kSOk;
    }

protected:
    // Class objects answer only kIidWbemObjectAccess.
    Unknown* interfaceFor(const Guid& iid) override {
        return iid == kIidWbemObjectAccess ? this : nullptr;
    }

private:
    FakeInstance _copy;
    // Points either at _copy or into FakeState::pathObjects.
    const FakeInstance* _data;
};

class FakeEnumerator final : public FakeObject<Enumerator> {
public:
    // Each item pairs an object label with a snapshot of its data, taken by ExecQuery.
    FakeEnumerator(std::shared_ptr<FakeState> state, std::string label,
                   std::vector<std::pair<std::string, FakeInstance>> items)
        : FakeObject(std::move(state), std::move(label)), _items(std::move(items)) {}

    // The Next script is consumed only while items remain. With 3 items and count 2, the first
    // call gives 2 objects and S_OK, the second gives 1 and kWbemSFalse, and the third gives 0 and
    // kWbemSFalse without taking a script. Each call creates new objects from copies of the item
    // data.
    HRESULT Next(std::int32_t timeout, std::uint32_t count, ClassObject** objects,
                 std::uint32_t* returned) override {
        state().record("Next", label(), {arg(timeout), arg(std::int64_t(count))});
        if (!objects || !returned) return kWbemEInvalidParameter;
        *returned = 0;
        if (_pos < _items.size()) {
            // The lambda limits the lock to taking the script.
            const HRESULT hr = [&] {
                std::lock_guard lock(state().mutex);
                return state().next.take();
            }();
            if (failed(hr)) return hr;
        }
        while (*returned < count && _pos < _items.size()) {
            auto& [objectLabel, data] = _items[_pos++];
            objects[(*returned)++] = new FakeClassObject(sharedState(), objectLabel, data);
        }
        return *returned == count ? kSOk : kWbemSFalse;
    }

protected:
    // Enumerators answer no QueryInterface.
    Unknown* interfaceFor(const Guid&) override { return nullptr; }

private:
    std::vector<std::pair<std::string, FakeInstance>> _items;
    std::size_t _pos = 0;
};

// Every condition must hold, and no conditions means a match. Property names compare
// case-insensitively, and if several names differ only in case the last one wins. Only String
// values can match.
bool matches(const FakeInstance& instance, const WqlQuery& query) {
    for (const auto& c : query.conditions) {
        const Variant* found = nullptr;
        for (const auto& [name, v] : instance.values) {
            if (equalsIgnoringCase(name, c.property)) found = &v;
        }
        if (!found || found->type != Variant::Type::String ||
            !equalsIgnoringCase(found->text, c.value)) {
            return false;
        }
    }
    return true;
}

class FakeServices final : public FakeObject<Services> {
public:
    using FakeObject::FakeObject;

    // An exact-text script takes precedence and is not consumed; otherwise defaultQuery is taken.
    // The script is checked before parsing, so unparsable text still gives kWbemEInvalidQuery when
    // scripted as success.
    HRESULT ExecQuery(std::u16string_view language, std::u16string_view query, std::int32_t flags,
                      void* context, Enumerator** out) override {
        state().record("ExecQuery", label(), {arg(language), arg(query), arg(flags), arg(context)});
        if (!out) return kWbemEInvalidParameter;
        *out = nullptr;
        std::vector<std::pair<std::string, FakeInstance>> items;
        {
            std::lock_guard lock(state().mutex);
            auto scripted = state().queryResults.find(std::u16string(query));
            const HRESULT hr = scripted != state().queryResults.end() ? scripted->second
                                                                      : state().defaultQuery.take();
            if (failed(hr)) return hr;
            const auto parsed = parseWql(query);
            if (!parsed) return kWbemEInvalidQuery;
            for (const auto& [className, list] : state().instances) {
                if (!equalsIgnoringCase(className, parsed->className)) continue;
                // The label index is the position in the class's deque, counting non-matching
                // instances: if only the third instance matches, it is labelled "#2".
                for (std::size_t i = 0; i < list.size(); ++i) {
                    if (!matches(list[i], *parsed)) continue;
                    items.emplace_back("Instance:" + toUtf8(className) + "#" + std::to_string(i),
                                       list[i]);
                }
            }
        }
        *out = new FakeEnumerator(sharedState(), "Enumerator:" + toUtf8(query), std::move(items));
        // An empty match still yields an enumerator.
        return kSOk;
    }

protected:
    Unknown* interfaceFor(const Guid&) override { return nullptr; }
};

class FakeLocator final : public FakeObject<Locator> {
public:
    using FakeObject::FakeObject;

    // Records every argument, including the password text. Each successful call creates a new
    // Services object and returns the scripted HRESULT.
    HRESULT ConnectServer(std::u16string_view networkResource,
                          std::optional<std::u16string_view> user,
                          std::optional<std::u16string_view> password,
                          std::optional<std::u16string_view> locale, std::int32_t securityFlags,
                          std::optional<std::u16string_view> authority, void* context,
                          Services** out) override {
        state().record("ConnectServer", label(),
                       {arg(networkResource), arg(user), arg(password), arg(locale),
                        arg(securityFlags), arg(authority), arg(context)});
        if (!out) return kWbemEInvalidParameter;
        *out = nullptr;
        const HRESULT hr = [&] {
            std::lock_guard lock(state().mutex);
            return state().connect.take();
        }();
        if (failed(hr)) return hr;
        *out = new FakeServices(sharedState(), "Services");
        return hr;
    }

protected:
    // Locators answer only kIidWbemLocator.
    Unknown* interfaceFor(const Guid& iid) override {
        return iid == kIidWbemLocator ? this : nullptr;
    }
};

class FakeHiPerfEnum final : public FakeObject<HiPerfEnum> {
public:
    FakeHiPerfEnum(std::shared_ptr<FakeState> state, std::u16string className)
        : FakeObject(std::move(state), "HiPerfEnum:" + toUtf8(className)),
          _className(std::move(className)) {}

    // A per-class script is taken first; operator[] creates a default S_OK entry. Otherwise the
    // call copies enumInstances as it stands, so test edits show at the next call.
    HRESULT GetObjects(std::int32_t flags, std::uint32_t room, ObjectAccess** objects,
                       std::uint32_t* returned) override {
        state().record("GetObjects", label(), {arg(flags), arg(std::int64_t(room))});
        if (!returned) return kWbemEInvalidParameter;
        *returned = 0;
        std::vector<FakeInstance> current;
        {
            std::lock_guard lock(state().mutex);
            const HRESULT hr = state().getObjects[_className].take();
            if (failed(hr)) return hr;
            current = state().enumInstances[_className];
        }
        *returned = std::uint32_t(current.size());
        if (room < current.size()) return kWbemEBufferTooSmall;
        // Null objects is accepted only when there is nothing to return.
        if (!objects && !current.empty()) return kWbemEInvalidParameter;
        for (std::size_t i = 0; i < current.size(); ++i) {
            objects[i] = new FakeClassObject(
                sharedState(), "EnumObject:" + toUtf8(_className) + "#" + std::to_string(i),
                std::move(current[i]));
        }
        return kSOk;
    }

protected:
    Unknown* interfaceFor(const Guid&) override { return nullptr; }

private:
    std::u16string _className;
};

// The refresher answers both IID_IWbemRefresher and
// IID_IWbemConfigureRefresher, as the Windows one does.
class RefresherInterfaces : public Refresher, public ConfigureRefresher {};

// One object serves both interfaces and shares one reference count between the two interface
// pointers.
class FakeRefresher final : public FakeObject<RefresherInterfaces> {
public:
    using FakeObject::FakeObject;

    // Counts the call before taking the scripted result.
    HRESULT Refresh(std::int32_t flags) override {
        state().record("Refresh", label(), {arg(flags)});
        std::lock_guard lock(state().mutex);
        ++state().refreshes;
        return state().refresh.take();
    }
    // Only failed codes from addObjectResults are returned; a scripted success still returns kSOk.
    // ns is only recorded. operator[] creates an empty entry for an unknown path.
    HRESULT AddObjectByPath(Services* ns, std::u16string_view path, std::int32_t flags,
                            void* context, ClassObject** refreshable, std::int32_t* id) override {
        state().record("AddObjectByPath", label(), {arg(ns), arg(path), arg(flags), arg(context)});
        if (!refreshable) return kWbemEInvalidParameter;
        *refreshable = nullptr;
        std::lock_guard lock(state().mutex);
        const std::u16string key(path);
        if (auto r = state().addObjectResults.find(key); r != state().addObjectResults.end()) {
            if (failed(r->second)) return r->second;
        }
        *refreshable =
            new FakeClassObject(sharedState(), "Path:" + toUtf8(path), &state().pathObjects[key]);
        if (id) *id = state().nextRefresherId++;
        return kSOk;
    }
    // Mirrors AddObjectByPath: only failed codes from addEnumResults are returned, each success
    // creates a new HiPerfEnum, and ids come from the shared counter.
    HRESULT AddEnum(Services* ns, std::u16string_view className, std::int32_t flags, void* context,
                    HiPerfEnum** hiPerfEnum, std::int32_t* id) override {
        state().record("AddEnum", label(), {arg(ns), arg(className), arg(flags), arg(context)});
        if (!hiPerfEnum) return kWbemEInvalidParameter;
        *hiPerfEnum = nullptr;
        std::lock_guard lock(state().mutex);
        const std::u16string key(className);
        if (auto r = state().addEnumResults.find(key); r != state().addEnumResults.end()) {
            if (failed(r->second)) return r->second;
        }
        *hiPerfEnum = new FakeHiPerfEnum(sharedState(), key);
        if (id) *id = state().nextRefresherId++;
        return kSOk;
    }

protected:
    // The two casts yield the distinct base subobjects, so the Refresher and ConfigureRefresher
    // pointers of one object differ.
    Unknown* interfaceFor(const Guid& iid) override {
        if (iid == kIidWbemRefresher) return static_cast<Refresher*>(this);
        if (iid == kIidWbemConfigureRefresher) return static_cast<ConfigureRefresher*>(this);
        return nullptr;
    }
};

}  // namespace

// --- FakeRuntime ---

HRESULT FakeRuntime::CoInitializeEx(void* reserved, std::uint32_t coinit) {
    _state->record("CoInitializeEx", "", {arg(reserved), arg(std::int64_t(coinit))});
    std::lock_guard lock(_state->mutex);
    return initResult.take();
}

HRESULT FakeRuntime::CoInitializeSecurity(void* securityDescriptor, std::int32_t authServiceCount,
                                          void* authServices, void* reserved1,
                                          std::uint32_t authnLevel, std::uint32_t impLevel,
                                          void* authList, std::uint32_t capabilities,
                                          void* reserved3) {
    _state->record("CoInitializeSecurity", "",
                   {arg(securityDescriptor), arg(authServiceCount), arg(authServices),
                    arg(reserved1), arg(std::int64_t(authnLevel)), arg(std::int64_t(impLevel)),
                    arg(authList), arg(std::int64_t(capabilities)), arg(reserved3)});
    std::lock_guard lock(_state->mutex);
    return securityResult.take();
}

// Only records the call; it has no scripted result.
void FakeRuntime::CoUninitialize() {
    _state->record("CoUninitialize", "", {});
}

// A null out gives E_INVALIDARG before any script is taken. Other class ids give
// kRegdbEClassNotReg without consuming anything.
HRESULT FakeRuntime::CoCreateInstance(const Guid& clsid, Unknown* outer, std::uint32_t clsctx,
                                      const Guid& iid, Unknown** out) {
    _state->record("CoCreateInstance", "",
                   {guidText(clsid), arg(outer), arg(std::int64_t(clsctx)), guidText(iid)});
    if (!out) return kEInvalidArg;
    *out = nullptr;
    std::unique_lock lock(_state->mutex);
    if (clsid == kClsidWbemLocator) {
        // Taken before the iid check, so a request for the wrong interface still consumes one
        // scripted result.
        const HRESULT hr = createLocatorResult.take();
        if (failed(hr)) return hr;
        if (iid != kIidWbemLocator) return kENoInterface;
        // The lock is released before the new object is constructed.
        lock.unlock();
        *out = new FakeLocator(_state, "Locator");
        return hr;
    }
    if (clsid == kClsidWbemRefresher) {
        const HRESULT hr = createRefresherResult.take();
        if (failed(hr)) return hr;
        lock.unlock();
        auto* refresher = new FakeRefresher(_state, "Refresher");
        if (iid == kIidWbemRefresher) {
            *out = static_cast<Refresher*>(refresher);
        } else if (iid == kIidWbemConfigureRefresher) {
            *out = static_cast<ConfigureRefresher*>(refresher);
        } else {
            // Destroys the just-built refresher, which logs a Release on "Refresher" and returns
            // its live count to zero.
            static_cast<Refresher*>(refresher)->Release();
            return kENoInterface;
        }
        return hr;
    }
    return kRegdbEClassNotReg;
}

HRESULT FakeRuntime::CoSetProxyBlanket(Unknown* proxy, std::uint32_t authnService,
                                       std::uint32_t authzService,
                                       std::optional<std::u16string_view> serverPrincipalName,
                                       std::uint32_t authnLevel, std::uint32_t impLevel,
                                       void* authInfo, std::uint32_t capabilities) {
    _state->record("CoSetProxyBlanket", "",
                   {arg(proxy), arg(std::int64_t(authnService)), arg(std::int64_t(authzService)),
                    arg(serverPrincipalName), arg(std::int64_t(authnLevel)),
                    arg(std::int64_t(impLevel)), arg(authInfo), arg(std::int64_t(capabilities))});
    std::lock_guard lock(_state->mutex);
    return proxyBlanketResult.take();
}

// --- FakeWbem ---

FakeWbem::FakeWbem() : _state(std::make_shared<FakeState>()), _runtime(new FakeRuntime(_state)) {}

// Objects still held keep FakeState alive through their shared_ptr after the fake is gone.
FakeWbem::~FakeWbem() = default;

// Returns the reference without locking; connectResult, defaultQueryResult, nextResult and
// refreshResult all work this way.
ScriptedResult& FakeWbem::connectResult() {
    return _state->connect;
}

// Creates an S_OK entry on first use. The reference points into a vector, so it stays valid only
// until a later call adds a new iid and the vector may reallocate.
ScriptedResult& FakeWbem::queryInterfaceResult(const Guid& iid) {
    std::lock_guard lock(_state->mutex);
    for (auto& [g, r] : _state->queryInterface) {
        if (g == iid) return r;
    }
    return _state->queryInterface.emplace_back(iid, ScriptedResult{}).second;
}

// std::deque keeps references to existing elements valid on push_back, so each returned reference
// outlives later additions.
FakeInstance& FakeWbem::addInstance(std::u16string className,
                                    std::map<std::u16string, Variant> values) {
    std::lock_guard lock(_state->mutex);
    auto& list = _state->instances[std::move(className)];
    list.push_back(FakeInstance{});
    list.back().values = std::move(values);
    return list.back();
}

void FakeWbem::queryResult(std::u16string query, HRESULT hr) {
    std::lock_guard lock(_state->mutex);
    _state->queryResults[std::move(query)] = hr;
}

ScriptedResult& FakeWbem::defaultQueryResult() {
    return _state->defaultQuery;
}
ScriptedResult& FakeWbem::nextResult() {
    return _state->next;
}
ScriptedResult& FakeWbem::refreshResult() {
    return _state->refresh;
}

void FakeWbem::addObjectResult(std::u16string path, HRESULT hr) {
    std::lock_guard lock(_state->mutex);
    _state->addObjectResults[std::move(path)] = hr;
}

// Creates an empty entry on first use; refreshable objects read the same node.
FakeInstance& FakeWbem::pathObject(const std::u16string& path) {
    std::lock_guard lock(_state->mutex);
    return _state->pathObjects[path];
}

void FakeWbem::addEnumResult(std::u16string className, HRESULT hr) {
    std::lock_guard lock(_state->mutex);
    _state->addEnumResults[std::move(className)] = hr;
}

// The vector is copied by each GetObjects call, so tests may push or edit it between samples.
std::vector<FakeInstance>& FakeWbem::enumInstances(const std::u16string& className) {
    std::lock_guard lock(_state->mutex);
    return _state->enumInstances[className];
}

ScriptedResult& FakeWbem::getObjectsResult(const std::u16string& className) {
    std::lock_guard lock(_state->mutex);
    return _state->getObjects[className];
}

// Returns a copy of the log, taken under the lock.
std::vector<Call> FakeWbem::calls() const {
    std::lock_guard lock(_state->mutex);
    return _state->calls;
}

// Matches names exactly and keeps call order.
std::vector<Call> FakeWbem::callsTo(std::string_view name) const {
    std::lock_guard lock(_state->mutex);
    std::vector<Call> out;
    for (const auto& c : _state->calls) {
        if (c.name == name) out.push_back(c);
    }
    return out;
}

std::vector<std::string> FakeWbem::callNames(bool withReleases) const {
    std::lock_guard lock(_state->mutex);
    std::vector<std::string> out;
    for (const auto& c : _state->calls) {
        if (withReleases || c.name != "Release") out.push_back(c.name);
    }
    return out;
}

// Clears only the log; scripts, data and live counts stay.
void FakeWbem::clearCalls() {
    std::lock_guard lock(_state->mutex);
    _state->calls.clear();
}

int FakeWbem::liveObjects() const {
    // An empty prefix matches every label, so this gives the total.
    return liveObjects("");
}

// Sums every label that starts with the prefix: with "Instance:Win32_Bios#0" at 1 and
// "Instance:Win32_Processor#0" at 1, the prefix "Instance:Win32_Bios" gives 1.
int FakeWbem::liveObjects(std::string_view labelPrefix) const {
    std::lock_guard lock(_state->mutex);
    int total = 0;
    for (const auto& [label, count] : _state->live) {
        if (label.starts_with(labelPrefix)) total += count;
    }
    return total;
}

// Counts every Refresh call, including those that returned a failure.
int FakeWbem::refreshCount() const {
    std::lock_guard lock(_state->mutex);
    return _state->refreshes;
}

}  // namespace pelora::sysinfo::wbem::testing
