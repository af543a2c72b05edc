#pragma once

// Helpers shared by the backend suites: a connected namespace and the values
// of one property across the instances of a query, as text.

#include <cstdio>
#include <string>
#include <vector>

#include "sysinfo/wbem/com_ptr.h"
#include "sysinfo/wbem/wbem.h"

namespace pelora::sysinfo::wbem::testing {

inline std::string hexResult(HRESULT hr) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", unsigned(hr));
    return buf;
}

inline std::string narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? char(c) : '?';
    return out;
}

// A property value as a test compares it: the text of a string, "<null>",
// "<other>" for a value of another type, "<failed 0x...>" for a failed Get.
inline std::string describeGet(ClassObject& object, std::u16string_view property) {
    Variant value;
    const HRESULT hr = object.Get(property, 0, &value, nullptr, nullptr);
    if (failed(hr)) return "<failed " + hexResult(hr) + ">";
    switch (value.type) {
        case Variant::Type::String:
            return narrow(value.text);
        case Variant::Type::Null:
            return "<null>";
        case Variant::Type::Other:
            return "<other>";
        case Variant::Type::Empty:
            break;
    }
    return "<empty>";
}

// Runs the query the way the inventory does (one object per Next) and
// describes `property` of every instance.
inline std::vector<std::string> queryValues(Services& ns, std::u16string_view query,
                                            std::u16string_view property,
                                            HRESULT* execResult = nullptr) {
    ComPtr<Enumerator> enumerator;
    const HRESULT hr = ns.ExecQuery(u"WQL", query, kWbemFlagForwardOnlyReturnImmediately, nullptr,
                                    enumerator.put());
    if (execResult) *execResult = hr;
    std::vector<std::string> values;
    if (failed(hr) || !enumerator) return values;
    for (;;) {
        ClassObject* raw = nullptr;
        std::uint32_t returned = 0;
        enumerator->Next(kWbemInfinite, 1, &raw, &returned);
        if (returned == 0) break;
        auto object = ComPtr<ClassObject>::adopt(raw);
        values.push_back(describeGet(*object, property));
    }
    return values;
}

// COM initialised on this thread and a namespace connected as the inventory
// connects; undone in reverse order.
class Connection {
public:
    explicit Connection(Runtime& runtime) : _runtime(runtime) {
        initResult = _runtime.CoInitializeEx(nullptr, kCoinitApartmentThreaded);
        ComPtr<Locator> locator;
        createResult = createInstance(_runtime, kClsidWbemLocator, kIidWbemLocator, locator);
        if (failed(createResult)) return;
        connectResult = locator->ConnectServer(u"ROOT\\CIMV2", std::nullopt, std::nullopt,
                                               std::nullopt, 0, std::nullopt, nullptr, ns.put());
        if (succeeded(connectResult)) {
            blanketResult = _runtime.CoSetProxyBlanket(
                ns.get(), kRpcCAuthnWinNt, kRpcCAuthzNone, std::nullopt, kRpcCAuthnLevelCall,
                kRpcCImpLevelImpersonate, nullptr, kEoacNone);
        }
    }
    ~Connection() {
        ns.reset();
        if (succeeded(initResult)) _runtime.CoUninitialize();
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    HRESULT initResult = kEFail;
    HRESULT createResult = kEFail;
    HRESULT connectResult = kEFail;
    HRESULT blanketResult = kEFail;
    ComPtr<Services> ns;

private:
    Runtime& _runtime;
};

}  // namespace pelora::sysinfo::wbem::testing
