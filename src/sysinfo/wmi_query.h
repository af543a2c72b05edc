#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sysinfo/wbem/com_ptr.h"
#include "sysinfo/wbem/wbem.h"

namespace pelora::sysinfo {

// The COM steps shared by the inventory and the monitor. COM must be
// initialised on the calling thread.

// Creates a WMI locator (CLSID_WbemLocator); raises ComError.
wbem::ComPtr<wbem::Locator> createLocator(wbem::Runtime& runtime);

// Connects `locator` to ROOT\CIMV2 and sets the security blanket of the
// namespace; raises ComError, in which case `services` is left empty. Returns
// the success result of the connection.
wbem::HRESULT connectWMI(wbem::Runtime& runtime, wbem::Locator& locator,
                         wbem::ComPtr<wbem::Services>& services);

// "SELECT * FROM <clazz>[ WHERE <condition>]".
std::u16string wqlQueryText(std::string_view clazz, const std::optional<std::string>& condition);

// Runs a WQL query and hands every object it returns to `onObject`, one at a
// time, releasing each before the next and the enumerator at the end. A
// failed ExecQuery is no error: returns false and calls nothing.
bool runQuery(wbem::Services& services, std::u16string_view query,
              const std::function<void(wbem::ClassObject&)>& onObject);

// A property as text. A failed Get, a NULL value and a value that is not a
// string give none: that object simply has no value.
std::optional<std::u16string> readStringProperty(wbem::ClassObject& object, std::u16string_view name);

}  // namespace pelora::sysinfo
