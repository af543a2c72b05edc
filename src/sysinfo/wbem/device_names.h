#pragma once

// Names of PCI and USB devices from the id databases that Debian's pci.ids
// and usb.ids packages install, for the adapters whose sysfs entries give only
// numeric ids.

#include <cstdint>
#include <optional>
#include <string>

namespace pelora::sysinfo::wbem::linux_backend {

// "<vendor name> <device name>" for the ids in an id database of the
// pci.ids/usb.ids format; only the vendor name when the device is not listed;
// nullopt when the vendor is not listed or the file is missing.
std::optional<std::string> lookupDeviceName(const std::string& databasePath, std::uint32_t vendor,
                                            std::uint32_t device);

// The name of the device behind a sysfs device directory: walks up from it
// to the first PCI function or USB device and looks its ids up in the
// databases under `root` (/usr/share/misc, /usr/share/hwdata,
// /var/lib/usbutils). nullopt when no ids or no name are found.
std::optional<std::string> sysfsDeviceName(const std::string& root, const std::string& deviceDir);

}  // namespace pelora::sysinfo::wbem::linux_backend
