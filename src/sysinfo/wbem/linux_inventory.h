#pragma once

// The inventory classes answered from the machine: DMI for the BIOS and
// system rows, os-release and the kernel release for the operating system,
// cpuinfo for the processors, the memory blocks in sysfs for the installed
// memory, DRM and network sysfs entries for the adapters (named from the
// PCI/USB id databases), and the mount table with statvfs for the disks.

#include <string_view>
#include <vector>

#include "sysinfo/wbem/linux_instance.h"
#include "sysinfo/wbem/linux_machine.h"

namespace pelora::sysinfo::wbem::linux_backend {

// The instances of `className` (case-insensitive) as the machine gives them
// now, in WMI's enumeration order; empty for classes outside the inventory.
std::vector<Instance> inventoryInstances(const Machine& machine, std::u16string_view className);

}  // namespace pelora::sysinfo::wbem::linux_backend
