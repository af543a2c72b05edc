#pragma once

// COM-shaped access to WMI. The inventory and the performance monitor are
// written once against these interfaces; three implementations answer them:
// real COM on Windows (wbem_windows.cpp), the machine's /proc, /sys and
// /etc/os-release on Linux (wbem_linux.cpp), and a scripted fake in the tests.
//
// The shapes follow the Windows calls they stand for (same parameters, HRESULT
// results, AddRef/Release ownership), so that the algorithms above them make
// exactly the calls they would make on Windows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelora::sysinfo::wbem {

using HRESULT = std::int32_t;

constexpr HRESULT hresult(std::uint32_t bits) { return static_cast<HRESULT>(bits); }
constexpr bool succeeded(HRESULT hr) { return hr >= 0; }
constexpr bool failed(HRESULT hr) { return hr < 0; }

// Results used by the algorithms and the backends.
inline constexpr HRESULT kSOk = 0;
inline constexpr HRESULT kSFalse = 1;
inline constexpr HRESULT kWbemSFalse = 1;
inline constexpr HRESULT kEFail = hresult(0x80004005);
inline constexpr HRESULT kENoInterface = hresult(0x80004002);
inline constexpr HRESULT kEInvalidArg = hresult(0x80070057);
inline constexpr HRESULT kEOutOfMemory = hresult(0x8007000E);
inline constexpr HRESULT kRpcETooLate = hresult(0x80010119);
inline constexpr HRESULT kRpcEChangedMode = hresult(0x80010106);
inline constexpr HRESULT kRegdbEClassNotReg = hresult(0x80040154);
inline constexpr HRESULT kCoENotInitialized = hresult(0x800401F0);
inline constexpr HRESULT kWbemEFailed = hresult(0x80041001);
inline constexpr HRESULT kWbemENotFound = hresult(0x80041002);
inline constexpr HRESULT kWbemEInvalidClass = hresult(0x80041010);
inline constexpr HRESULT kWbemEInvalidQuery = hresult(0x80041017);
inline constexpr HRESULT kWbemEBufferTooSmall = hresult(0x8004103C);
inline constexpr HRESULT kWbemEAccessDenied = hresult(0x80041003);
inline constexpr HRESULT kWbemEInvalidParameter = hresult(0x80041008);
inline constexpr HRESULT kWbemEInvalidNamespace = hresult(0x8004100E);
inline constexpr HRESULT kWbemEInvalidObjectPath = hresult(0x8004103A);
inline constexpr HRESULT kWbemEInvalidQueryType = hresult(0x80041018);

// Flags and constants passed by the algorithms.
inline constexpr std::uint32_t kCoinitApartmentThreaded = 0x2;
inline constexpr std::uint32_t kClsctxAll = 0x17;
inline constexpr std::int32_t kWbemInfinite = -1;  // 0xFFFFFFFF as a LONG
inline constexpr std::int32_t kWbemFlagForwardOnlyReturnImmediately = 0x30;
inline constexpr std::uint32_t kRpcCAuthnLevelDefault = 0;
inline constexpr std::uint32_t kRpcCAuthnLevelCall = 3;
inline constexpr std::uint32_t kRpcCImpLevelImpersonate = 3;
inline constexpr std::uint32_t kRpcCAuthnWinNt = 10;
inline constexpr std::uint32_t kRpcCAuthzNone = 0;
inline constexpr std::uint32_t kEoacNone = 0;

// CIM types reported through the `type` out-parameters of Get and
// GetPropertyHandle.
inline constexpr std::int32_t kCimString = 8;
inline constexpr std::int32_t kCimBoolean = 11;
inline constexpr std::int32_t kCimUint32 = 19;
inline constexpr std::int32_t kCimUint64 = 21;

struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
    friend bool operator==(const Guid&, const Guid&) = default;
};

// {4590f811-1d3a-11d0-891f-00aa004b2e24}
inline constexpr Guid kClsidWbemLocator{
    0x4590f811, 0x1d3a, 0x11d0, {0x89, 0x1f, 0x00, 0xaa, 0x00, 0x4b, 0x2e, 0x24}};
// {dc12a687-737f-11cf-884d-00aa004b2e24}
inline constexpr Guid kIidWbemLocator{
    0xdc12a687, 0x737f, 0x11cf, {0x88, 0x4d, 0x00, 0xaa, 0x00, 0x4b, 0x2e, 0x24}};
// {c71566f2-561e-11d1-ad87-00c04fd8fdff}
inline constexpr Guid kClsidWbemRefresher{
    0xc71566f2, 0x561e, 0x11d1, {0xad, 0x87, 0x00, 0xc0, 0x4f, 0xd8, 0xfd, 0xff}};
// {49353c99-516b-11d1-aea6-00c04fb68820}
inline constexpr Guid kIidWbemRefresher{
    0x49353c99, 0x516b, 0x11d1, {0xae, 0xa6, 0x00, 0xc0, 0x4f, 0xb6, 0x88, 0x20}};
// {49353c92-516b-11d1-aea6-00c04fb68820}
inline constexpr Guid kIidWbemConfigureRefresher{
    0x49353c92, 0x516b, 0x11d1, {0xae, 0xa6, 0x00, 0xc0, 0x4f, 0xb6, 0x88, 0x20}};
// {49353c9a-516b-11d1-aea6-00c04fb68820}
inline constexpr Guid kIidWbemObjectAccess{
    0x49353c9a, 0x516b, 0x11d1, {0xae, 0xa6, 0x00, 0xc0, 0x4f, 0xb6, 0x88, 0x20}};

// A property value as read by ClassObject::Get. The backends convert what the
// platform returns in one place: only a non-NULL string is a string here; a
// NULL value or one of another type is kept apart so that callers can treat it
// as "no value".
struct Variant {
    enum class Type { Empty, Null, String, Other };
    Type type = Type::Empty;
    std::u16string text;  // meaningful for Type::String only

    static Variant string(std::u16string s) { return {Type::String, std::move(s)}; }
    static Variant null() { return {Type::Null, {}}; }
    static Variant other() { return {Type::Other, {}}; }
    std::optional<std::u16string> stringValue() const {
        if (type == Type::String) return text;
        return std::nullopt;
    }
    // VariantClear: back to empty.
    void clear() {
        type = Type::Empty;
        text.clear();
    }
};

// Reference-counted object base: AddRef/Release as in COM. Every pointer that
// an out-parameter yields carries one reference for the caller.
class Unknown {
public:
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;
    // Yields the same object under another interface (with a reference), or
    // kENoInterface.
    virtual HRESULT QueryInterface(const Guid& iid, Unknown** out) = 0;

protected:
    virtual ~Unknown() = default;
};

class ClassObject : public Unknown {
public:
    // IWbemClassObject::Get(name, flags, value, type, flavour).
    virtual HRESULT Get(std::u16string_view name, std::int32_t flags, Variant* value,
                        std::int32_t* type, std::int32_t* flavor) = 0;
};

class Enumerator : public Unknown {
public:
    // IEnumWbemClassObject::Next(timeout, count, objects, returned).
    virtual HRESULT Next(std::int32_t timeout, std::uint32_t count, ClassObject** objects,
                         std::uint32_t* returned) = 0;
};

class Services : public Unknown {
public:
    // IWbemServices::ExecQuery(language, query, flags, context, enumerator).
    virtual HRESULT ExecQuery(std::u16string_view language, std::u16string_view query,
                              std::int32_t flags, void* context, Enumerator** out) = 0;
};

class Locator : public Unknown {
public:
    // IWbemLocator::ConnectServer(resource, user, password, locale, flags,
    // authority, context, services). Null texts are passed as std::nullopt.
    virtual HRESULT ConnectServer(std::u16string_view networkResource,
                                  std::optional<std::u16string_view> user,
                                  std::optional<std::u16string_view> password,
                                  std::optional<std::u16string_view> locale,
                                  std::int32_t securityFlags,
                                  std::optional<std::u16string_view> authority, void* context,
                                  Services** out) = 0;
};

class ObjectAccess : public ClassObject {
public:
    // IWbemObjectAccess::GetPropertyHandle(name, type, handle).
    virtual HRESULT GetPropertyHandle(std::u16string_view name, std::int32_t* type,
                                      std::int32_t* handle) = 0;
    // IWbemObjectAccess::ReadDWORD(handle, value).
    virtual HRESULT ReadDWORD(std::int32_t handle, std::uint32_t* value) = 0;
};

class HiPerfEnum : public Unknown {
public:
    // IWbemHiPerfEnum::GetObjects(flags, room, objects, returned): with too
    // little room it yields kWbemEBufferTooSmall and the needed count.
    virtual HRESULT GetObjects(std::int32_t flags, std::uint32_t room, ObjectAccess** objects,
                               std::uint32_t* returned) = 0;
};

class Refresher : public Unknown {
public:
    virtual HRESULT Refresh(std::int32_t flags) = 0;
};

class ConfigureRefresher : public Unknown {
public:
    // IWbemConfigureRefresher::AddObjectByPath(namespace, path, flags, context,
    // refreshable, id). `id` may be null when the caller does not want it.
    virtual HRESULT AddObjectByPath(Services* ns, std::u16string_view path, std::int32_t flags,
                                    void* context, ClassObject** refreshable,
                                    std::int32_t* id) = 0;
    // IWbemConfigureRefresher::AddEnum(namespace, class, flags, context, enum, id).
    virtual HRESULT AddEnum(Services* ns, std::u16string_view className, std::int32_t flags,
                            void* context, HiPerfEnum** hiPerfEnum, std::int32_t* id) = 0;
};

// The process-level COM calls. One runtime per process; the calls act on the
// calling thread as their Windows counterparts do.
class Runtime {
public:
    virtual ~Runtime() = default;
    virtual HRESULT CoInitializeEx(void* reserved, std::uint32_t coinit) = 0;
    virtual HRESULT CoInitializeSecurity(void* securityDescriptor, std::int32_t authServiceCount,
                                         void* authServices, void* reserved1,
                                         std::uint32_t authnLevel, std::uint32_t impLevel,
                                         void* authList, std::uint32_t capabilities,
                                         void* reserved3) = 0;
    virtual void CoUninitialize() = 0;
    virtual HRESULT CoCreateInstance(const Guid& clsid, Unknown* outer, std::uint32_t clsctx,
                                     const Guid& iid, Unknown** out) = 0;
    virtual HRESULT CoSetProxyBlanket(Unknown* proxy, std::uint32_t authnService,
                                      std::uint32_t authzService,
                                      std::optional<std::u16string_view> serverPrincipalName,
                                      std::uint32_t authnLevel, std::uint32_t impLevel,
                                      void* authInfo, std::uint32_t capabilities) = 0;
};

// The runtime of the platform this program was built for (chosen by CMake).
Runtime& platformRuntime();

}  // namespace pelora::sysinfo::wbem
