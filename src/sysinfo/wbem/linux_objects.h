#pragma once

// The COM-shaped objects of the Linux backend: locator, services, query
// enumerator and instances for the inventory; refresher, path objects and
// hi-perf enumerators for the monitor.

#include <memory>

#include "sysinfo/wbem/linux_machine.h"
#include "sysinfo/wbem/wbem.h"

namespace pelora::sysinfo::wbem::linux_backend {

// A new locator (one reference) reading the given machine.
Locator* newLocator(std::shared_ptr<const Machine> machine);
// A new refresher (one reference), returned as the interface `iid` asks
// for; nullptr for other interfaces.
Unknown* newRefresher(const Guid& iid);
// Whether `object` is a namespace of this backend (CoSetProxyBlanket).
bool isServices(Unknown* object);

}  // namespace pelora::sysinfo::wbem::linux_backend
