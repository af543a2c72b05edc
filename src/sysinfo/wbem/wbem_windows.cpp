// Real COM and WMI behind the COM-shaped interfaces. Each adapter owns the
// real interface it wraps (ComRef) and hands out adapters for what the real
// calls yield, so that the algorithms above never see a Windows type.

#include <atomic>
#include <vector>

#include "sysinfo/wbem/windows_com.h"

namespace pelora::sysinfo::wbem {

namespace windows_backend {

// Only a non-null BSTR becomes a string, with its length taken from SysStringLen so embedded null
// characters are kept. A VT_BSTR holding a null pointer falls through to Other, as does every type
// except VT_NULL.
Variant toVariant(const VARIANT& v) {
    if (V_VT(&v) == VT_BSTR && V_BSTR(&v) != nullptr) {
        const BSTR s = V_BSTR(&v);
        return Variant::string(
            std::u16string(reinterpret_cast<const char16_t*>(s), ::SysStringLen(s)));
    }
    if (V_VT(&v) == VT_NULL) return Variant::null();
    return Variant::other();
}

namespace {

// The Windows HRESULT is a 32-bit signed value, so the cast keeps its bits, and succeeded/failed
// read the sign as COM does.
HRESULT result(::HRESULT hr) {
    return static_cast<HRESULT>(hr);
}

// CLASS_E_NOAGGREGATION, returned whenever an outer object is passed.
inline constexpr HRESULT kClassENoAggregation = hresult(0x80040110);

// Adapters give the runtime the real interface behind them (CoSetProxyBlanket
// and the refresher need it).
class RealInterface {
public:
    virtual ~RealInterface() = default;
    // The wrapped interface as IUnknown, reached from any adapter through dynamic_cast, since the
    // Unknown interfaces know nothing of it.
    virtual IUnknown* realUnknown() const = 0;
};

// Provides reference counting and QueryInterface for every adapter: Base is the interface handed
// out, and Real is the Windows interface held. The adapter's count is its own, separate from the
// real object's, which the ComRef keeps until the adapter is deleted.
template <typename Base, typename Real>
class Adapter : public Base, public RealInterface {
public:
    explicit Adapter(ComRef<Real> real) : _real(std::move(real)) {}

    // Atomic so that references can be taken and dropped from several threads.
    std::uint32_t AddRef() override { return ++_refs; }
    std::uint32_t Release() override {
        const std::uint32_t left = --_refs;
        // The last Release deletes the adapter, and with it the ComRef on the real interface.
        if (left == 0) delete this;
        return left;
    }
    HRESULT QueryInterface(const Guid& iid, Unknown** out) override {
        if (!out) return kEInvalidArg;
        *out = nullptr;
        return queryAdapter(iid, out);
    }
    IUnknown* realUnknown() const override { return _real.get(); }
    Real* real() const { return _real.get(); }

protected:
    // Asks the real object for `iid` and wraps what it yields; kENoInterface
    // for interfaces this adapter cannot wrap.
    virtual HRESULT queryAdapter(const Guid&, Unknown**) { return kENoInterface; }

    template <typename RealOther>
    HRESULT queryReal(const Guid& iid, ComRef<RealOther>& out) {
        // Converts the GUID and lets the real object fill `out`. Its result passes through
        // unchanged, so a real E_NOINTERFACE reaches the caller as is.
        const GUID guid = toGuid(iid);
        return result(_real->QueryInterface(guid, reinterpret_cast<void**>(out.put())));
    }

private:
    ComRef<Real> _real;
    // Starts at one: that is the reference owned by whoever created the adapter with new, matching
    // the rule that each yielded pointer carries one reference.
    std::atomic<std::uint32_t> _refs{1};
};

// IWbemClassObject::Get with the VARIANT owned and converted in one place.
HRESULT getProperty(IWbemClassObject* object, std::u16string_view name, std::int32_t flags,
                    Variant* value, std::int32_t* type, std::int32_t* flavor) {
    // Holds the VARIANT that the real Get fills, so its contents are converted here and released
    // when this function returns.
    VariantValue v;
    CIMTYPE cimType = 0;
    LONG cimFlavor = 0;
    const HRESULT hr =
        result(object->Get(wide(name).c_str(), flags, v.get(), &cimType, &cimFlavor));
    // Each out-parameter is optional and written only on success; on failure the caller's values
    // stay as they were.
    if (succeeded(hr)) {
        if (value) *value = toVariant(v.value());
        if (type) *type = cimType;
        if (flavor) *flavor = cimFlavor;
    }
    return hr;
}

class WinObjectAccess final : public Adapter<ObjectAccess, IWbemObjectAccess> {
public:
    using Adapter::Adapter;

    HRESULT Get(std::u16string_view name, std::int32_t flags, Variant* value, std::int32_t* type,
                std::int32_t* flavor) override {
        return getProperty(real(), name, flags, value, type, flavor);
    }
    HRESULT GetPropertyHandle(std::u16string_view name, std::int32_t* type,
                              std::int32_t* handle) override {
        CIMTYPE cimType = 0;
        LONG h = 0;
        const HRESULT hr = result(real()->GetPropertyHandle(wide(name).c_str(), &cimType, &h));
        // As in getProperty, both out-parameters are optional and written only on success.
        if (succeeded(hr)) {
            if (type) *type = cimType;
            if (handle) *handle = h;
        }
        return hr;
    }
    HRESULT ReadDWORD(std::int32_t handle, std::uint32_t* value) override {
        DWORD v = 0;
        const HRESULT hr = result(real()->ReadDWORD(handle, &v));
        if (succeeded(hr) && value) *value = v;
        return hr;
    }

protected:
    HRESULT queryAdapter(const Guid& iid, Unknown** out) override {
        // This is already an ObjectAccess, so the same adapter is returned with one more
        // reference.
        if (iid != kIidWbemObjectAccess) return kENoInterface;
        AddRef();
        *out = this;
        return kSOk;
    }
};

class WinClassObject final : public Adapter<ClassObject, IWbemClassObject> {
public:
    using Adapter::Adapter;

    HRESULT Get(std::u16string_view name, std::int32_t flags, Variant* value, std::int32_t* type,
                std::int32_t* flavor) override {
        return getProperty(real(), name, flags, value, type, flavor);
    }

protected:
    HRESULT queryAdapter(const Guid& iid, Unknown** out) override {
        // Only IWbemObjectAccess can be wrapped. The real object is asked for it and a new adapter
        // is made, so the result is a different Unknown from this one, with its own count of one.
        if (iid != kIidWbemObjectAccess) return kENoInterface;
        ComRef<IWbemObjectAccess> access;
        const HRESULT hr = queryReal(iid, access);
        if (failed(hr)) return hr;
        *out = new WinObjectAccess(std::move(access));
        return hr;
    }
};

class WinEnumerator final : public Adapter<Enumerator, IEnumWbemClassObject> {
public:
    using Adapter::Adapter;

    HRESULT Next(std::int32_t timeout, std::uint32_t count, ClassObject** objects,
                 std::uint32_t* returned) override {
        // Both pointers must exist, since each returned object and the count are written through
        // them.
        if (!objects || !returned) return kWbemEInvalidParameter;
        // One slot per requested object, all null at the start, so slots the call does not fill
        // stay null.
        std::vector<IWbemClassObject*> raw(count, nullptr);
        ULONG got = 0;
        const HRESULT hr = result(real()->Next(timeout, count, raw.data(), &got));
        // Each object is owned from here on, whatever the result said.
        *returned = 0;
        // got is capped by count so that no figure from the real call can write past the caller's
        // array. The hr is returned as is, so WBEM_S_FALSE with fewer objects still delivers the
        // objects it brought.
        for (ULONG i = 0; i < got && i < count; ++i) {
            objects[(*returned)++] = new WinClassObject(ComRef<IWbemClassObject>::adopt(raw[i]));
        }
        return hr;
    }
};

class WinServices final : public Adapter<Services, IWbemServices> {
public:
    using Adapter::Adapter;

    HRESULT ExecQuery(std::u16string_view language, std::u16string_view query, std::int32_t flags,
                      void* context, Enumerator** out) override {
        if (!out) return kWbemEInvalidParameter;
        *out = nullptr;
        // Only a null context is accepted.
        if (context) return kWbemEInvalidParameter;  // no IWbemContext of ours exists
        const Bstr lang{language};
        const Bstr text{query};
        // A failed string allocation is reported before WMI is called.
        if (lang.allocationFailed() || text.allocationFailed()) return kEOutOfMemory;
        ComRef<IEnumWbemClassObject> enumerator;
        const HRESULT hr =
            result(real()->ExecQuery(lang.get(), text.get(), flags, nullptr, enumerator.put()));
        // A success that yields no enumerator leaves *out null while still returning the success
        // code.
        if (succeeded(hr) && enumerator) *out = new WinEnumerator(std::move(enumerator));
        return hr;
    }
};

class WinLocator final : public Adapter<Locator, IWbemLocator> {
public:
    using Adapter::Adapter;

    HRESULT ConnectServer(std::u16string_view networkResource,
                          std::optional<std::u16string_view> user,
                          std::optional<std::u16string_view> password,
                          std::optional<std::u16string_view> locale, std::int32_t securityFlags,
                          std::optional<std::u16string_view> authority, void* context,
                          Services** out) override {
        if (!out) return kWbemEInvalidParameter;
        *out = nullptr;
        // As in ExecQuery, only a null context is accepted.
        if (context) return kWbemEInvalidParameter;
        const Bstr resource{networkResource};
        const Bstr userText{user};
        const Bstr passwordText{password};
        const Bstr localeText{locale};
        const Bstr authorityText{authority};
        // All five strings are checked before connecting; any failed allocation aborts with
        // E_OUTOFMEMORY.
        for (const Bstr* b : {&resource, &userText, &passwordText, &localeText, &authorityText}) {
            if (b->allocationFailed()) return kEOutOfMemory;
        }
        ComRef<IWbemServices> services;
        const HRESULT hr = result(real()->ConnectServer(
            resource.get(), userText.get(), passwordText.get(), localeText.get(), securityFlags,
            authorityText.get(), nullptr, services.put()));
        // The services object is wrapped only on success with a real object; the result code is
        // returned either way.
        if (succeeded(hr) && services) *out = new WinServices(std::move(services));
        return hr;
    }

protected:
    HRESULT queryAdapter(const Guid& iid, Unknown** out) override {
        // This is already a Locator, so the same adapter is returned with one more reference.
        if (iid != kIidWbemLocator) return kENoInterface;
        AddRef();
        *out = this;
        return kSOk;
    }
};

class WinHiPerfEnum final : public Adapter<HiPerfEnum, IWbemHiPerfEnum> {
public:
    using Adapter::Adapter;

    HRESULT GetObjects(std::int32_t flags, std::uint32_t room, ObjectAccess** objects,
                       std::uint32_t* returned) override {
        // `objects` may be null, for a call that only asks how many objects there are, but
        // `returned` may not.
        if (!returned) return kWbemEInvalidParameter;
        // The buffer is resized to `room` on each call and reused between calls.
        _raw.assign(room, nullptr);
        ULONG got = 0;
        // With room zero no array is passed, so WMI reports only the count it needs.
        const HRESULT hr =
            result(real()->GetObjects(flags, room, room ? _raw.data() : nullptr, &got));
        *returned = got;
        if (failed(hr)) return hr;
        // Each real pointer is adopted even when there is no objects array to receive its adapter.
        for (ULONG i = 0; i < got && i < room; ++i) {
            auto owned = ComRef<IWbemObjectAccess>::adopt(_raw[i]);
            if (objects) objects[i] = new WinObjectAccess(std::move(owned));
        }
        return hr;
    }

private:
    // Kept between samples so that sampling does not allocate it each time.
    std::vector<IWbemObjectAccess*> _raw;
};

IWbemServices* realServices(Services* ns) {
    // dynamic_cast of a null pointer, or of a Services from another backend, yields null, which
    // callers report as an invalid parameter.
    auto* adapter = dynamic_cast<WinServices*>(ns);
    return adapter ? adapter->real() : nullptr;
}

// Declared ahead because WinConfigureRefresher::queryAdapter creates one and is defined after
// WinRefresher.
class WinRefresher;

class WinConfigureRefresher final : public Adapter<ConfigureRefresher, IWbemConfigureRefresher> {
public:
    using Adapter::Adapter;

    HRESULT AddObjectByPath(Services* ns, std::u16string_view path, std::int32_t flags,
                            void* context, ClassObject** refreshable, std::int32_t* id) override {
        if (!refreshable) return kWbemEInvalidParameter;
        *refreshable = nullptr;
        IWbemServices* services = realServices(ns);
        // Only services from this backend can be handed to the real refresher, and only a null
        // context is accepted.
        if (!services || context) return kWbemEInvalidParameter;
        ComRef<IWbemClassObject> object;
        LONG objectId = 0;
        const HRESULT hr = result(real()->AddObjectByPath(services, wide(path).c_str(), flags,
                                                          nullptr, object.put(), &objectId));
        if (succeeded(hr) && object) {
            *refreshable = new WinClassObject(std::move(object));
            // id is optional and written only when an object was added.
            if (id) *id = objectId;
        }
        return hr;
    }
    HRESULT AddEnum(Services* ns, std::u16string_view className, std::int32_t flags, void* context,
                    HiPerfEnum** hiPerfEnum, std::int32_t* id) override {
        if (!hiPerfEnum) return kWbemEInvalidParameter;
        *hiPerfEnum = nullptr;
        IWbemServices* services = realServices(ns);
        if (!services || context) return kWbemEInvalidParameter;
        ComRef<IWbemHiPerfEnum> enumerator;
        LONG enumId = 0;
        const HRESULT hr = result(real()->AddEnum(services, wide(className).c_str(), flags, nullptr,
                                                  enumerator.put(), &enumId));
        // As in AddObjectByPath, the enum is wrapped and the id written only on success with a
        // real object.
        if (succeeded(hr) && enumerator) {
            *hiPerfEnum = new WinHiPerfEnum(std::move(enumerator));
            if (id) *id = enumId;
        }
        return hr;
    }

protected:
    HRESULT queryAdapter(const Guid& iid, Unknown** out) override;
};

class WinRefresher final : public Adapter<Refresher, IWbemRefresher> {
public:
    using Adapter::Adapter;

    HRESULT Refresh(std::int32_t flags) override { return result(real()->Refresh(flags)); }

protected:
    HRESULT queryAdapter(const Guid& iid, Unknown** out) override {
        // A refresher and its configuration interface are two adapters over one real object.
        // Asking for the refresher interface returns this adapter; asking for the configure
        // interface wraps what the real object yields in a new adapter.
        if (iid == kIidWbemRefresher) {
            AddRef();
            *out = this;
            return kSOk;
        }
        if (iid != kIidWbemConfigureRefresher) return kENoInterface;
        ComRef<IWbemConfigureRefresher> configure;
        const HRESULT hr = queryReal(iid, configure);
        if (failed(hr)) return hr;
        *out = new WinConfigureRefresher(std::move(configure));
        return hr;
    }
};

HRESULT WinConfigureRefresher::queryAdapter(const Guid& iid, Unknown** out) {
    // The mirror of WinRefresher::queryAdapter: this adapter for its own interface, and a new
    // WinRefresher for the refresher interface.
    if (iid == kIidWbemConfigureRefresher) {
        AddRef();
        *out = this;
        return kSOk;
    }
    if (iid != kIidWbemRefresher) return kENoInterface;
    ComRef<IWbemRefresher> refresher;
    const HRESULT hr = queryReal(iid, refresher);
    if (failed(hr)) return hr;
    *out = new WinRefresher(std::move(refresher));
    return hr;
}

// Creates the real object through COM and wraps it in Wrapper; when COM fails or yields null, *out
// stays as the caller cleared it.
template <typename Real, typename Wrapper>
HRESULT create(const Guid& clsid, std::uint32_t clsctx, const Guid& iid, Unknown** out) {
    const GUID classId = toGuid(clsid);
    const GUID interfaceId = toGuid(iid);
    ComRef<Real> real;
    const HRESULT hr = result(::CoCreateInstance(classId, nullptr, clsctx, interfaceId,
                                                 reinterpret_cast<void**>(real.put())));
    if (succeeded(hr) && real) *out = new Wrapper(std::move(real));
    return hr;
}

class WindowsRuntime final : public Runtime {
public:
    // Passed straight to COM, which does the per-thread bookkeeping itself.
    HRESULT CoInitializeEx(void* reserved, std::uint32_t coinit) override {
        return result(::CoInitializeEx(reserved, coinit));
    }
    HRESULT CoInitializeSecurity(void* securityDescriptor, std::int32_t authServiceCount,
                                 void* authServices, void* reserved1, std::uint32_t authnLevel,
                                 std::uint32_t impLevel, void* authList, std::uint32_t capabilities,
                                 void* reserved3) override {
        return result(::CoInitializeSecurity(
            static_cast<PSECURITY_DESCRIPTOR>(securityDescriptor), authServiceCount,
            static_cast<SOLE_AUTHENTICATION_SERVICE*>(authServices), reserved1, authnLevel,
            impLevel, authList, capabilities, reserved3));
    }
    void CoUninitialize() override { ::CoUninitialize(); }
    HRESULT CoCreateInstance(const Guid& clsid, Unknown* outer, std::uint32_t clsctx,
                             const Guid& iid, Unknown** out) override {
        if (!out) return kEInvalidArg;
        *out = nullptr;
        if (outer) return kClassENoAggregation;  // our objects cannot aggregate real ones
        // Only these three class-and-interface pairs have adapters.
        if (clsid == kClsidWbemLocator && iid == kIidWbemLocator) {
            return create<IWbemLocator, WinLocator>(clsid, clsctx, iid, out);
        }
        if (clsid == kClsidWbemRefresher && iid == kIidWbemRefresher) {
            return create<IWbemRefresher, WinRefresher>(clsid, clsctx, iid, out);
        }
        if (clsid == kClsidWbemRefresher && iid == kIidWbemConfigureRefresher) {
            return create<IWbemConfigureRefresher, WinConfigureRefresher>(clsid, clsctx, iid, out);
        }
        // Nothing to wrap: still report what COM says about the class.
        const GUID classId = toGuid(clsid);
        ComRef<IUnknown> unknown;
        // Asks for IUnknown so that errors such as REGDB_E_CLASSNOTREG come from COM itself; a
        // class that does exist still gets E_NOINTERFACE.
        const HRESULT hr = result(::CoCreateInstance(classId, nullptr, clsctx, IID_IUnknown,
                                                     reinterpret_cast<void**>(unknown.put())));
        return failed(hr) ? hr : kENoInterface;
    }
    HRESULT CoSetProxyBlanket(Unknown* proxy, std::uint32_t authnService,
                              std::uint32_t authzService,
                              std::optional<std::u16string_view> serverPrincipalName,
                              std::uint32_t authnLevel, std::uint32_t impLevel, void* authInfo,
                              std::uint32_t capabilities) override {
        // Cross-casts to RealInterface; a null pointer, or an object from another backend, gives
        // E_INVALIDARG.
        auto* adapter = dynamic_cast<RealInterface*>(proxy);
        if (!adapter) return kEInvalidArg;
        // The wide copy lives in `principal` for the whole call, and an absent name is passed as a
        // null pointer.
        std::wstring principal = serverPrincipalName ? wide(*serverPrincipalName) : std::wstring();
        return result(::CoSetProxyBlanket(adapter->realUnknown(), authnService, authzService,
                                          serverPrincipalName ? principal.data() : nullptr,
                                          authnLevel, impLevel, authInfo, capabilities));
    }
};

}  // namespace
}  // namespace windows_backend

Runtime& platformRuntime() {
    // Built on the first call and kept for the life of the process; WindowsRuntime holds no state
    // of its own.
    static windows_backend::WindowsRuntime runtime;
    return runtime;
}

}  // namespace pelora::sysinfo::wbem
