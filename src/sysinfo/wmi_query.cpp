/*
 * Groups the COM steps that turn a WMI request into objects. createLocator and connectWMI raise on
 * failure; wqlQueryText builds the text that runQuery hands to ExecQuery; runQuery and
 * readStringProperty report their failures as false or none instead of raising.
 */
#include "sysinfo/wmi_query.h"

#include "sysinfo/com_error.h"
#include "sysinfo/wbem/utf16.h"

namespace pelora::sysinfo {

using namespace wbem;

ComPtr<Locator> createLocator(Runtime& runtime) {
    ComPtr<Locator> locator;
    throwIfFailed(createInstance(runtime, kClsidWbemLocator, kIidWbemLocator, locator));
    return locator;
}

HRESULT connectWMI(Runtime& runtime, Locator& locator, ComPtr<Services>& services) {
    ComPtr<Services> connected;
    const HRESULT hr = locator.ConnectServer(u"ROOT\\CIMV2", std::nullopt, std::nullopt, std::nullopt,
                                             0, std::nullopt, nullptr, connected.put());
    throwIfFailed(hr);
    // The blanket is set on the new proxy before anyone else can use it.
    throwIfFailed(runtime.CoSetProxyBlanket(connected.get(), kRpcCAuthnWinNt, kRpcCAuthzNone,
                                            std::nullopt, kRpcCAuthnLevelCall,
                                            kRpcCImpLevelImpersonate, nullptr, kEoacNone));
    // The result is moved out only after both steps succeed, so a throw leaves `services`
    // untouched.
    services = std::move(connected);
    return hr;
}

std::u16string wqlQueryText(std::string_view clazz, const std::optional<std::string>& condition) {
    std::u16string text = u"SELECT * FROM " + toUtf16(clazz);
    // The condition is appended verbatim: "Win32_Processor" with "DeviceID='CPU0'" gives "SELECT *
    // FROM Win32_Processor WHERE DeviceID='CPU0'".
    if (condition) text += u" WHERE " + toUtf16(*condition);
    return text;
}

bool runQuery(Services& services, std::u16string_view query,
              const std::function<void(ClassObject&)>& onObject) {
    ComPtr<Enumerator> enumerator;
    // A call that reports success but yields no enumerator is treated as a failed query.
    if (failed(services.ExecQuery(u"WQL", query, kWbemFlagForwardOnlyReturnImmediately, nullptr,
                                  enumerator.put())) ||
        !enumerator)
        return false;
    for (;;) {
        // The object is scoped to one pass, so it is released before Next fetches the next one.
        ComPtr<ClassObject> object;
        std::uint32_t returned = 0;
        // The result code is not examined: the count says whether an object came.
        enumerator->Next(kWbemInfinite, 1, object.put(), &returned);
        // A zero count ends the loop whatever the reason, whether the end of the results, an error
        // or no object.
        if (returned == 0 || !object) break;
        onObject(*object.get());
    }
    return true;
}

std::optional<std::u16string> readStringProperty(ClassObject& object, std::u16string_view name) {
    Variant value;
    if (failed(object.Get(name, 0, &value, nullptr, nullptr))) return std::nullopt;
    return value.stringValue();
}

}  // namespace pelora::sysinfo
