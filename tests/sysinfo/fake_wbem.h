#pragma once

// A scripted WMI for the tests of the algorithms above the COM-shaped
// interfaces. It answers every call of wbem.h from data the test sets up,
// returns the HRESULTs the test scripts, and records every call with its
// arguments so that tests can assert exactly what was called, in which order,
// and that everything obtained was released.
//
//   FakeWbem fake;
//   fake.runtime().initResult = kRpcEChangedMode;
//   fake.addInstance(u"Win32_Processor", {{u"Name", Variant::string(u"CPU")}});
//   fake.queryResult(u"SELECT * FROM Win32_Bios", kWbemEInvalidQuery);
//   fake.pathObject(u"Win32_PerfFormattedData_PerfOS_Processor.Name=\"_Total\"")
//       .dwords[u"PercentProcessorTime"] = 12;
//   ... run the code under test with fake.runtime() ...
//   EXPECT_THAT(fake.callNames(), ElementsAre("CoInitializeEx", ...));
//   EXPECT_EQ(fake.liveObjects(), 0);
//
// Thread-safe: the inventory read calls it from a worker thread. Objects that
// the fake hands out share its state, so releasing one after the FakeWbem is
// gone is harmless.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sysinfo/wbem/wbem.h"

namespace pelora::sysinfo::wbem::testing {

// A result the test scripts for one kind of call: queued results are used one
// per call, in order; when the queue is empty every call gets `value`.
//   fake.runtime().securityResult = kSOk;                     // every call
//   fake.runtime().securityResult.queue({kSOk, kRpcETooLate});  // then kSOk again
struct ScriptedResult {
    HRESULT value = kSOk;
    std::deque<HRESULT> next;

    ScriptedResult() = default;
    ScriptedResult(HRESULT v) : value(v) {}
    ScriptedResult& operator=(HRESULT v) {
        value = v;
        next.clear();
        return *this;
    }
    void queue(std::initializer_list<HRESULT> results) { next.insert(next.end(), results); }
    HRESULT take() {
        if (next.empty()) return value;
        const HRESULT hr = next.front();
        next.pop_front();
        return hr;
    }
};

// One recorded call. `object` names the object the method was called on
// ("" for the runtime's Co* functions). Arguments are text: integers in
// decimal (flags too: 0x30 is "48", WBEM_INFINITE is "-1"), strings as UTF-8,
// null pointers and absent strings as "null", GUIDs as
// "{4590f811-1d3a-11d0-891f-00aa004b2e24}", objects by their label, other
// non-null pointers as "ptr". Out-parameters are not recorded.
//
// Recorded names and arguments:
//   CoInitializeEx(reserved, coinit)
//   CoInitializeSecurity(sd, authServiceCount, authServices, reserved1,
//                        authnLevel, impLevel, authList, capabilities, reserved3)
//   CoUninitialize()
//   CoCreateInstance(clsid, outer, clsctx, iid)
//   CoSetProxyBlanket(proxy, authnService, authzService, principal,
//                     authnLevel, impLevel, authInfo, capabilities)
//   QueryInterface(iid)                      object = the queried object
//   ConnectServer(resource, user, password, locale, securityFlags, authority, context)
//   ExecQuery(language, query, flags, context)
//   Next(timeout, count)
//   Get(name, flags)
//   Refresh(flags)
//   AddObjectByPath(ns, path, flags, context)
//   AddEnum(ns, className, flags, context)
//   GetObjects(flags, room)
//   GetPropertyHandle(name)
//   ReadDWORD(handle)
//   Release()                                only the release of the last reference
// AddRef is not recorded.
struct Call {
    std::string name;
    std::string object;
    std::vector<std::string> args;

    // "Name(arg, arg, ...)", e.g. "ExecQuery(WQL, SELECT * FROM Win32_Bios, 48, null)".
    std::string text() const;
};

// Object labels, as they appear in Call::object and in object arguments:
//   "Locator", "Services", "Refresher" (also its configure interface),
//   "Enumerator:<query>", "Instance:<class>#<index from 0>",
//   "Path:<object path>", "HiPerfEnum:<class>", "EnumObject:<class>#<index>".

// The data of one WMI object: what Get, GetPropertyHandle and ReadDWORD
// answer. Tests may change it between samples; objects already handed out see
// the change (path objects at once; enumerated objects at the next GetObjects).
struct FakeInstance {
    // Get(name): S_OK with the value; a name not listed here gives
    // kWbemENotFound.
    std::map<std::u16string, Variant> values;
    // GetPropertyHandle(name) succeeds for these names; ReadDWORD with the
    // handle yields the value current at the time of the read.
    std::map<std::u16string, std::uint32_t> dwords;
    // Scripted failures by property name (take precedence over the above).
    std::map<std::u16string, HRESULT> getFailures;
    std::map<std::u16string, HRESULT> handleFailures;
    std::map<std::u16string, HRESULT> readFailures;

    FakeInstance& set(std::u16string name, Variant v) {
        values[std::move(name)] = std::move(v);
        return *this;
    }
    FakeInstance& setDword(std::u16string name, std::uint32_t v) {
        dwords[std::move(name)] = v;
        return *this;
    }
    FakeInstance& failGet(std::u16string name, HRESULT hr) {
        getFailures[std::move(name)] = hr;
        return *this;
    }
    FakeInstance& failHandle(std::u16string name, HRESULT hr) {
        handleFailures[std::move(name)] = hr;
        return *this;
    }
    FakeInstance& failRead(std::u16string name, HRESULT hr) {
        readFailures[std::move(name)] = hr;
        return *this;
    }
};

struct FakeState;

// The Co* functions. Each field scripts the result of one call; all succeed
// (S_OK) unless set otherwise.
class FakeRuntime final : public Runtime {
public:
    ScriptedResult initResult;             // CoInitializeEx
    ScriptedResult securityResult;         // CoInitializeSecurity
    ScriptedResult createLocatorResult;    // CoCreateInstance(CLSID_WbemLocator, ...)
    ScriptedResult createRefresherResult;  // CoCreateInstance(CLSID_WbemRefresher, ...)
    ScriptedResult proxyBlanketResult;     // CoSetProxyBlanket

    HRESULT CoInitializeEx(void* reserved, std::uint32_t coinit) override;
    HRESULT CoInitializeSecurity(void* securityDescriptor, std::int32_t authServiceCount,
                                 void* authServices, void* reserved1, std::uint32_t authnLevel,
                                 std::uint32_t impLevel, void* authList, std::uint32_t capabilities,
                                 void* reserved3) override;
    void CoUninitialize() override;
    // Other class identifiers give kRegdbEClassNotReg; an interface the
    // class does not implement gives kENoInterface.
    HRESULT CoCreateInstance(const Guid& clsid, Unknown* outer, std::uint32_t clsctx,
                             const Guid& iid, Unknown** out) override;
    HRESULT CoSetProxyBlanket(Unknown* proxy, std::uint32_t authnService,
                              std::uint32_t authzService,
                              std::optional<std::u16string_view> serverPrincipalName,
                              std::uint32_t authnLevel, std::uint32_t impLevel, void* authInfo,
                              std::uint32_t capabilities) override;

private:
    friend class FakeWbem;
    explicit FakeRuntime(std::shared_ptr<FakeState> state) : _state(std::move(state)) {}
    std::shared_ptr<FakeState> _state;
};

class FakeWbem {
public:
    FakeWbem();
    ~FakeWbem();
    FakeWbem(const FakeWbem&) = delete;
    FakeWbem& operator=(const FakeWbem&) = delete;

    // The runtime to hand to the code under test.
    FakeRuntime& runtime() { return *_runtime; }

    // --- Scripting: connection and interfaces ---

    // Result of Locator::ConnectServer (S_OK yields a Services object).
    ScriptedResult& connectResult();
    // Result of QueryInterface for `iid` on any object that implements it
    // (e.g. kIidWbemConfigureRefresher on the refresher, kIidWbemObjectAccess
    // on a refreshable path object). Asking an object for an interface it
    // does not implement always gives kENoInterface.
    ScriptedResult& queryInterfaceResult(const Guid& iid);

    // --- Scripting: queries (Services::ExecQuery) ---

    // Adds an instance of `className`. "SELECT * FROM <class>" yields the
    // instances of the class in the order added; a WHERE condition of the form
    // "Prop=value [AND Prop=value ...]" keeps the instances whose `values`
    // hold a string equal to the value (case-insensitively, as WQL compares;
    // so script PhysicalAdapter as Variant::string(u"TRUE") or u"true" to make
    // a condition match). The reference stays valid while the fake lives.
    FakeInstance& addInstance(std::u16string className,
                              std::map<std::u16string, Variant> values = {});
    // ExecQuery for exactly this text returns `hr` (a failure yields no
    // enumerator). Other texts get defaultQueryResult; a text that is not
    // "SELECT * FROM <class> [WHERE ...]" gives kWbemEInvalidQuery.
    void queryResult(std::u16string query, HRESULT hr);
    ScriptedResult& defaultQueryResult();
    // Result of Enumerator::Next while objects remain (S_OK by default); when
    // none remain, Next returns kWbemSFalse with 0 objects.
    ScriptedResult& nextResult();

    // --- Scripting: refresher ---

    ScriptedResult& refreshResult();
    // AddObjectByPath succeeds for any path unless scripted here; the
    // refreshable object reads pathObject(path).
    void addObjectResult(std::u16string path, HRESULT hr);
    // The data behind a path (created empty on first use).
    FakeInstance& pathObject(const std::u16string& path);
    // AddEnum succeeds for any class unless scripted here; GetObjects yields
    // one object per entry of enumInstances(className) at the time of the call.
    void addEnumResult(std::u16string className, HRESULT hr);
    std::vector<FakeInstance>& enumInstances(const std::u16string& className);
    // Scripted results of GetObjects for a class, used (one per call) before
    // the normal answer: kWbemEBufferTooSmall with the needed count when the
    // room is too small, else S_OK with the objects.
    ScriptedResult& getObjectsResult(const std::u16string& className);

    // --- Observation ---

    std::vector<Call> calls() const;
    std::vector<Call> callsTo(std::string_view name) const;
    // Names in call order; Release calls are left out unless asked for.
    std::vector<std::string> callNames(bool withReleases = false) const;
    void clearCalls();
    // Objects handed out whose last reference has not been released, in
    // total or for one label prefix ("Enumerator", "Instance:Win32_Bios", ...).
    int liveObjects() const;
    int liveObjects(std::string_view labelPrefix) const;
    // Number of Refresh calls so far.
    int refreshCount() const;

private:
    std::shared_ptr<FakeState> _state;
    std::unique_ptr<FakeRuntime> _runtime;
};

// Text form of a GUID, used in the recorded calls.
std::string guidText(const Guid& guid);

}  // namespace pelora::sysinfo::wbem::testing
