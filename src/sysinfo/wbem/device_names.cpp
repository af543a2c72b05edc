/*
 * Resolves a sysfs device directory to a readable name by walking up to the nearest USB device or
 * PCI function and looking its numeric ids up in an id database of the pci.ids/usb.ids format.
 * lookupDeviceName scans such a file line by line. It first finds the vendor line, which has no
 * leading tab, then searches only that vendor's block for the device line, skipping subsystem
 * lines. sysfsDeviceName reads the id files at each level of the walk and picks the first database
 * file present under `root`. It then passes the parsed ids to lookupDeviceName.
 */
#include "sysinfo/wbem/device_names.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "sysinfo/wbem/linux_files.h"

namespace pelora::sysinfo::wbem::linux_backend {

namespace {

namespace fs = std::filesystem;

// Ids in the databases are exactly four hex digits: "10de" passes, while "10d" and "10dex" fail.
bool isHexId(std::string_view text) {
    if (text.size() != 4) return false;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// A "vvvv  Name" line (after any leading tabs were removed): the id and name.
std::optional<std::pair<std::uint32_t, std::string_view>> idLine(std::string_view line) {
    // The fifth character must be a space and at least one character must follow. For "10de  Some
    // Vendor" the id is 0x10de and the name is the trimmed rest, "Some Vendor". The name is a view
    // into `line`, so it is valid only while that line is.
    if (line.size() < 6 || !isHexId(line.substr(0, 4)) || line[4] != ' ') return std::nullopt;
    const auto id = parseHex(line.substr(0, 4));
    if (!id) return std::nullopt;
    return std::pair{std::uint32_t(*id), trim(line.substr(5))};
}

// The candidate is appended to `root` without a separator. A filesystem error counts the same as
// an absent file, and the first regular file found wins.
std::optional<std::string> firstDatabase(const std::string& root,
                                         std::initializer_list<const char*> candidates) {
    for (const char* candidate : candidates) {
        std::string path = root + candidate;
        std::error_code ec;
        if (fs::is_regular_file(path, ec)) return path;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> lookupDeviceName(const std::string& databasePath, std::uint32_t vendor,
                                            std::uint32_t device) {
    std::ifstream in(databasePath);
    if (!in) return std::nullopt;
    std::string line;
    std::optional<std::string> vendorName;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // Until the vendor is found, indented lines belong to other vendors' blocks and are
        // skipped. Ids are compared as parsed numbers, so "10DE" and "10de" match alike.
        if (!vendorName) {
            if (line[0] == '\t') continue;
            const auto entry = idLine(line);
            if (entry && entry->first == vendor) vendorName = std::string(entry->second);
            continue;
        }
        // Inside the vendor's block: device lines have one tab, subsystem
        // lines two; the next line without a tab ends the block.
        if (line[0] != '\t') break;
        // Two leading tabs mark a subsystem line, which is never matched against the device id.
        if (line.size() > 1 && line[1] == '\t') continue;
        // The single tab is dropped so that idLine sees the same layout as a vendor line.
        const auto entry = idLine(std::string_view(line).substr(1));
        if (entry && entry->first == device) return *vendorName + " " + std::string(entry->second);
    }
    // When the block or the file ends without the device, only the vendor name is returned. When
    // the vendor never appeared, the result is nullopt.
    return vendorName;
}

std::optional<std::string> sysfsDeviceName(const std::string& root, const std::string& deviceDir) {
    std::error_code ec;
    // canonical resolves symlinks, so the walk climbs the device's real sysfs location rather than
    // the class directory the link sits in. A directory that does not exist ends the lookup here.
    fs::path dir = fs::canonical(deviceDir, ec);
    if (ec) return std::nullopt;
    // Besides reaching `root`/sys, the walk also ends after 16 levels, at an empty path or at the
    // filesystem root.
    const fs::path stop = fs::weakly_canonical(fs::path(root) / "sys", ec);
    for (int depth = 0; depth < 16 && !dir.empty() && dir != stop && dir != dir.root_path();
         ++depth, dir = dir.parent_path()) {
        const auto usbVendor = readTrimmed((dir / "idVendor").string());
        const auto usbProduct = readTrimmed((dir / "idProduct").string());
        // USB ids are checked before PCI ids at each level. Once a level has both USB id files,
        // its result is final even when parsing or lookup fails, and the walk does not climb
        // further.
        if (usbVendor && usbProduct) {
            const auto v = parseHex(*usbVendor);
            const auto p = parseHex(*usbProduct);
            const auto db =
                firstDatabase(root, {"/var/lib/usbutils/usb.ids", "/usr/share/misc/usb.ids",
                                     "/usr/share/hwdata/usb.ids"});
            if (!v || !p || !db) return std::nullopt;
            return lookupDeviceName(*db, std::uint32_t(*v), std::uint32_t(*p));
        }
        // A PCI function has vendor, device and class; a virtio or other
        // bus device below it may have vendor and device only.
        const auto pciVendor = readTrimmed((dir / "vendor").string());
        const auto pciDevice = readTrimmed((dir / "device").string());
        // Requiring `class` separates a PCI function from a bus device that has only vendor and
        // device. Such a level is passed over and the walk continues upward.
        if (pciVendor && pciDevice && readTrimmed((dir / "class").string())) {
            const auto v = parseHex(*pciVendor);
            const auto d = parseHex(*pciDevice);
            const auto db =
                firstDatabase(root, {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"});
            // A PCI function with unparsable ids, or with no database installed, ends the search
            // with nullopt instead of climbing on.
            if (!v || !d || !db) return std::nullopt;
            return lookupDeviceName(*db, std::uint32_t(*v), std::uint32_t(*d));
        }
    }
    return std::nullopt;
}

}  // namespace pelora::sysinfo::wbem::linux_backend
