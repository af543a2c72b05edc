/*
 * Builds WMI-shaped instances for a fixed set of Win32 classes from Linux sources: DMI files,
 * os-release, /proc/cpuinfo, memory blocks, sysfs class directories and the mount table.
 * inventoryInstances picks a builder by class name without regard to case. Each builder returns
 * Instances whose properties are typed PropertyValues. A source that cannot be read becomes an
 * Unavailable value carrying WBEM_E_ACCESS_DENIED or WBEM_E_NOT_FOUND, except in builders that
 * return no instance at all when their main source is missing. File paths are formed through the
 * Machine's path() or root.
 */
#include "sysinfo/wbem/linux_inventory.h"

#include <algorithm>
#include <filesystem>

#include "sysinfo/wbem/device_names.h"
#include "sysinfo/wbem/linux_files.h"
#include "sysinfo/wbem/utf16.h"
#include "sysinfo/wbem/wql.h"

namespace pelora::sysinfo::wbem::linux_backend {

namespace {

namespace fs = std::filesystem;

std::u16string u16(std::string_view text) {
    return toUtf16(text);
}

std::u16string decimal(std::uint64_t n) {
    return u16(std::to_string(n));
}

// A file-backed string property. Root-only DMI files (serial number, UUID)
// are unreadable for a normal user: Get then fails with WBEM_E_ACCESS_DENIED
// so that the row yields no value rather than a NULL that would fail the
// whole read; a missing file fails with WBEM_E_NOT_FOUND.
PropertyValue fileProperty(const std::string& path) {
    FileText file = readTextFile(path);
    switch (file.status) {
        case FileText::Status::Ok:
            return PropertyValue::string(u16(file.text));
        case FileText::Status::Denied:
            return PropertyValue::unavailable(kWbemEAccessDenied);
        case FileText::Status::Missing:
            break;
    }
    // A missing file, and any status not handled above, gives WBEM_E_NOT_FOUND.
    return PropertyValue::unavailable(kWbemENotFound);
}

// path() is applied to the DMI directory, then the attribute name is appended, such as
// "sys_vendor".
std::string dmi(const Machine& m, const char* name) {
    return m.path("/sys/class/dmi/id/") + name;
}

// Sorted by the number after `prefix` ("card10" after "card9"); entries with
// anything else after the prefix ("card0-HDMI-A-1", "hci0:1") are left out.
std::vector<std::pair<unsigned, fs::path>> numberedEntries(const std::string& dir,
                                                           std::string_view prefix) {
    std::vector<std::pair<unsigned, fs::path>> entries;
    std::error_code ec;
    // A missing directory sets `ec` and yields no entries instead of throwing.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix)) continue;
        // parseDecimal rejects any extra characters, so "card0-HDMI-A-1" is left out while
        // "card10" gives 10.
        const auto number = parseDecimal(std::string_view(name).substr(prefix.size()));
        if (!number || name.size() == prefix.size()) continue;
        entries.emplace_back(unsigned(*number), entry.path());
    }
    // Pairs sort by number first, so "card9" comes before "card10"; the path only breaks ties.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// --- Operating system ---

// os-release values: optionally quoted; backslash escapes inside double quotes.
std::string osReleaseValue(std::string_view raw) {
    // The value is trimmed first, so the quote test sees the real first and last characters.
    raw = trim(raw);
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') &&
        raw.back() == raw.front()) {
        const char quote = raw.front();
        raw = raw.substr(1, raw.size() - 2);
        // Single-quoted values are taken literally.
        if (quote == '\'') return std::string(raw);
        std::string out;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // Inside double quotes a backslash is dropped and the next character kept: a\"b
            // becomes a"b. A backslash as the last character is kept.
            if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
            out += raw[i];
        }
        return out;
    }
    return std::string(raw);
}

std::optional<std::string> osReleaseField(const std::string& text, std::string_view key) {
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t eol = rest.find('\n');
        const std::string_view line = trim(rest.substr(0, eol));
        rest.remove_prefix(eol == std::string_view::npos ? rest.size() : eol + 1);
        // The key must be followed directly by '='. So "VERSION=12" does not match the key
        // "VERSION_ID", and "VERSION_ID=12" does not match the key "VERSION". The first matching
        // line wins.
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
            return osReleaseValue(line.substr(key.size() + 1));
        }
    }
    return std::nullopt;
}

std::vector<Instance> operatingSystem(const Machine& m) {
    auto osRelease = readTrimmed(m.path("/etc/os-release"));
    // /etc/os-release is preferred, and /usr/lib/os-release is only read when the first is missing
    // or unreadable.
    if (!osRelease) osRelease = readTrimmed(m.path("/usr/lib/os-release"));
    const auto kernelRelease = readTrimmed(m.path("/proc/sys/kernel/osrelease"));

    const auto fromText = [](const std::optional<std::string>& text) {
        return text ? PropertyValue::string(u16(*text))
                    : PropertyValue::unavailable(kWbemENotFound);
    };
    const auto prettyName = osRelease ? osReleaseField(*osRelease, "PRETTY_NAME") : std::nullopt;
    // Windows gives its version number here ("10.0.22631"); the closest a
    // Linux user recognises is the distribution's VERSION_ID ("12"). Rolling
    // distributions have none: then the kernel's version number.
    auto version = osRelease ? osReleaseField(*osRelease, "VERSION_ID") : std::nullopt;
    if (!version && kernelRelease) {
        // This keeps the leading digits and dots: "6.1.0-18-amd64" becomes "6.1.0". When every
        // character qualifies, find returns npos and the whole string is kept.
        version = kernelRelease->substr(0, kernelRelease->find_first_not_of("0123456789."));
    }
    Instance os;
    // Any of the three values that is missing becomes Unavailable with WBEM_E_NOT_FOUND, and the
    // single instance is still returned.
    os.add(u"Caption", fromText(prettyName))
        .add(u"BuildNumber", fromText(kernelRelease))
        .add(u"Version", fromText(version));
    return {std::move(os)};
}

// --- Processors ---

// One instance per physical package, named by the model of its first
// logical processor, as WMI lists sockets rather than cores.
std::vector<Instance> processors(const Machine& m) {
    const auto cpuinfo = readTrimmed(m.path("/proc/cpuinfo"));
    if (!cpuinfo) return {};
    struct Package {
        std::string id;
        std::optional<std::string> model;
    };
    std::vector<Package> packages;
    std::optional<std::string> model;
    std::string packageId;
    bool inBlock = false;
    // Closes the current processor block. The block's package is recorded only if its id is new,
    // so the first block of each package supplies the model name. Packages keep the order in which
    // they first appear.
    const auto endBlock = [&] {
        if (!inBlock) return;
        auto found = std::find_if(packages.begin(), packages.end(),
                                  [&](const Package& p) { return p.id == packageId; });
        if (found == packages.end()) packages.push_back({packageId, model});
        inBlock = false;
        model.reset();
        // Both are reset so that a block without "model name" or "physical id" does not inherit
        // the previous block's values.
        packageId.clear();
    };
    std::string_view rest = *cpuinfo;
    while (!rest.empty()) {
        const std::size_t eol = rest.find('\n');
        const std::string_view line = rest.substr(0, eol);
        rest.remove_prefix(eol == std::string_view::npos ? rest.size() : eol + 1);
        const std::size_t colon = line.find(':');
        // Blank lines between blocks have no colon and are skipped.
        if (colon == std::string_view::npos) continue;
        const std::string_view key = trim(line.substr(0, colon));
        const std::string_view value = trim(line.substr(colon + 1));
        if (key == "processor") {
            // A "processor" line starts a new block, so the previous block is closed first. The
            // last block is closed after the loop.
            endBlock();
            inBlock = true;
        } else if (key == "model name") {
            model = std::string(value);
        } else if (key == "physical id") {
            // Blocks without "physical id" keep an empty id. They therefore all collapse into one
            // package named by the first such block.
            packageId = std::string(value);
        }
    }
    endBlock();

    std::vector<Instance> result;
    for (const auto& p : packages) {
        Instance cpu;
        cpu.add(u"Name", p.model ? PropertyValue::string(u16(*p.model))
                                 : PropertyValue::unavailable(kWbemENotFound));
        result.push_back(std::move(cpu));
    }
    return result;
}

// --- Memory ---

// Installed memory: the online memory blocks times their size, which counts
// what the firmware reserves as well (MemTotal does not). Without the memory
// block directory, MemTotal is the closest figure a normal user can read.
std::optional<std::uint64_t> installedMemoryBytes(const Machine& m) {
    const std::string dir = m.path("/sys/devices/system/memory");
    // For example, block_size_bytes "8000000" parses as hex 0x8000000, which is 134217728 bytes;
    // 64 online blocks then give 8589934592 bytes.
    if (const auto blockSize = readTrimmed(dir + "/block_size_bytes")) {
        const auto size = parseHex(*blockSize);
        std::uint64_t online = 0;
        for (const auto& [number, path] : numberedEntries(dir, "memory")) {
            const auto state = readTrimmed((path / "online").string());
            // Only a state of exactly "1" counts as online. An unreadable online file counts as
            // offline.
            if (state && *state == "1") ++online;
        }
        // An unparsable or zero block size, or no online block, falls through to MemTotal.
        if (size && *size > 0 && online > 0) return *size * online;
    }
    const auto meminfo = readTrimmed(m.path("/proc/meminfo"));
    if (!meminfo) return std::nullopt;
    const std::size_t at = meminfo->find("MemTotal:");
    if (at == std::string::npos) return std::nullopt;
    // 9 is the length of "MemTotal:". The value runs to the end of that line: "   16318480 kB"
    // loses its unit, is trimmed by parseDecimal and becomes 16318480 × 1024 bytes.
    std::string_view value = std::string_view(*meminfo).substr(at + 9);
    value = value.substr(0, value.find('\n'));
    if (value.ends_with("kB")) value.remove_suffix(2);
    const auto kib = parseDecimal(value);
    if (!kib) return std::nullopt;
    return *kib * 1024;
}

std::vector<Instance> physicalMemory(const Machine& m) {
    const auto bytes = installedMemoryBytes(m);
    // When neither source can be read, the class yields no instance.
    if (!bytes) return {};
    Instance memory;
    // WMI delivers 64-bit integers as decimal text.
    memory.add(u"Capacity", PropertyValue::string(decimal(*bytes), kCimUint64));
    return {std::move(memory)};
}

// --- Adapters ---

// "0x10de" -> "10de"
std::string hexDigits(std::string_view id) {
    if (id.starts_with("0x") || id.starts_with("0X")) id.remove_prefix(2);
    return std::string(id);
}

std::string deviceNameOr(const Machine& m, const fs::path& entry, std::string fallback) {
    // The class entry's "device" link is handed to the sysfs walk. The fallback is used when no id
    // database names the device.
    auto name = sysfsDeviceName(m.root, (entry / "device").string());
    return name ? std::move(*name) : std::move(fallback);
}

std::vector<Instance> videoControllers(const Machine& m) {
    std::vector<Instance> result;
    for (const auto& [number, entry] : numberedEntries(m.path("/sys/class/drm"), "card")) {
        const auto pciClass = readTrimmed((entry / "device/class").string());
        const auto classCode = pciClass ? parseHex(*pciClass) : std::nullopt;
        // The PCI class file holds a 24-bit code whose top byte is the base class. 0x030000 gives
        // 0x03 and is kept, while 0x020000 gives 0x02 and is skipped. Entries without a readable
        // class are skipped too.
        if (!classCode || (*classCode >> 16) != 0x03) continue;  // display controllers
        const auto vendor = readTrimmed((entry / "device/vendor").string());
        const auto device = readTrimmed((entry / "device/device").string());
        std::string fallback = "PCI display controller";
        // Vendor "0x1234" and device "0x5678" give the fallback "PCI display controller
        // 1234:5678".
        if (vendor && device) fallback += " " + hexDigits(*vendor) + ":" + hexDigits(*device);
        Instance video;
        video.add(u"Name", PropertyValue::string(u16(deviceNameOr(m, entry, fallback))));
        result.push_back(std::move(video));
    }
    return result;
}

// Network interfaces in interface-index order, then the Bluetooth adapters,
// which Windows lists as network adapters too. Interfaces without a device
// (loopback, bridges, tunnels) are the virtual adapters.
std::vector<Instance> networkAdapters(const Machine& m) {
    std::vector<std::pair<std::uint64_t, fs::path>> interfaces;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(m.path("/sys/class/net"), ec)) {
        const auto index = readTrimmed((entry.path() / "ifindex").string());
        const auto parsed = index ? parseDecimal(*index) : std::nullopt;
        // Interfaces whose ifindex cannot be read sort last under UINT64_MAX, in path order.
        interfaces.emplace_back(parsed.value_or(UINT64_MAX), entry.path());
    }
    std::sort(interfaces.begin(), interfaces.end());

    std::vector<Instance> result;
    for (const auto& [index, entry] : interfaces) {
        const std::string interfaceName = entry.filename().string();
        std::error_code linkError;
        // An interface with a "device" entry counts as physical. A filesystem error counts as not
        // physical.
        const bool physical = fs::exists(entry / "device", linkError);
        // NetEnabled is true only when operstate reads exactly "up". States such as "unknown" or
        // "dormant" give false.
        const auto operstate = readTrimmed((entry / "operstate").string());
        Instance adapter;
        adapter
            .add(u"Name", PropertyValue::string(u16(physical ? deviceNameOr(m, entry, interfaceName)
                                                             : interfaceName)))
            .add(u"NetConnectionID", PropertyValue::string(u16(interfaceName)))
            .add(u"PhysicalAdapter", PropertyValue::boolean(physical))
            .add(u"NetEnabled", PropertyValue::boolean(operstate && *operstate == "up"));
        result.push_back(std::move(adapter));
    }

    for (const auto& [number, entry] : numberedEntries(m.path("/sys/class/bluetooth"), "hci")) {
        const std::string interfaceName = entry.filename().string();
        // The inventory recognises Bluetooth adapters by that word in the
        // name, as Windows names them; id databases do not always say it.
        auto name = sysfsDeviceName(m.root, (entry / "device").string());
        // hci0 with no name gives "Bluetooth Adapter (hci0)". A found name lacking the word gets "
        // Bluetooth" appended, and a name that has it is kept as is.
        std::string text = !name ? "Bluetooth Adapter (" + interfaceName + ")"
                           : name->find("Bluetooth") == std::string::npos ? *name + " Bluetooth"
                                                                          : *name;
        Instance adapter;
        adapter.add(u"Name", PropertyValue::string(u16(text)))
            .add(u"NetConnectionID", PropertyValue::string(u16(interfaceName)))
            .add(u"PhysicalAdapter", PropertyValue::boolean(true))
            .add(u"NetEnabled", PropertyValue::boolean(false));
        result.push_back(std::move(adapter));
    }
    return result;
}

// --- Disks ---

std::vector<Instance> logicalDisks(const Machine& m) {
    // Without a readable mount table the class yields no instance.
    const auto mounts = readTrimmed(m.path("/proc/self/mounts"));
    if (!mounts) return {};
    std::vector<Instance> result;
    const auto removable = [&](std::string_view name) {
        return blockDeviceRemovable(m.root, name);
    };
    // parseMounts receives a callback that asks whether a block device is removable under m.root.
    for (const auto& disk : parseMounts(*mounts, removable)) {
        // When statFs fails, the disk is still listed, but Size and FreeSpace fail with
        // WBEM_E_ACCESS_DENIED.
        const auto space = m.statFs(disk.mountPoint);
        // The pointer to member selects the FsSpace field to report. FreeSpace reports
        // availableBytes.
        const auto bytes = [&](std::uint64_t FsSpace::*field) {
            return space ? PropertyValue::string(decimal((*space).*field), kCimUint64)
                         : PropertyValue::unavailable(kWbemEAccessDenied, kCimUint64);
        };
        Instance instance;
        instance.add(u"DeviceID", PropertyValue::string(u16(disk.mountPoint)))
            .add(u"Name", PropertyValue::string(u16(disk.mountPoint)))
            .add(u"DriveType", PropertyValue::uint32(disk.driveType))
            .add(u"FileSystem", PropertyValue::string(u16(disk.fileSystem)))
            .add(u"Size", bytes(&FsSpace::totalBytes))
            .add(u"FreeSpace", bytes(&FsSpace::availableBytes));
        result.push_back(std::move(instance));
    }
    return result;
}

}  // namespace

std::vector<Instance> inventoryInstances(const Machine& m, std::u16string_view className) {
    // Class names match without regard to case, so "win32_bios" selects the same builder as
    // "Win32_Bios".
    const auto is = [&](std::u16string_view name) { return equalsIgnoringCase(className, name); };
    if (is(u"Win32_Bios")) {
        Instance bios;
        bios.add(u"SerialNumber", fileProperty(dmi(m, "product_serial")));
        return {std::move(bios)};
    }
    if (is(u"Win32_ComputerSystem")) {
        Instance system;
        system.add(u"Manufacturer", fileProperty(dmi(m, "sys_vendor")))
            .add(u"Model", fileProperty(dmi(m, "product_name")));
        return {std::move(system)};
    }
    if (is(u"Win32_ComputerSystemProduct")) {
        // Windows writes the UUID in capitals; the kernel in small letters.
        PropertyValue uuid = fileProperty(dmi(m, "product_uuid"));
        // Only the letters a to f are raised to capitals. When the file is unavailable, the text
        // is empty and nothing changes.
        for (char16_t& c : uuid.text) {
            if (c >= u'a' && c <= u'f') c = char16_t(c - u'a' + u'A');
        }
        Instance product;
        product.add(u"UUID", std::move(uuid));
        return {std::move(product)};
    }
    if (is(u"Win32_OperatingSystem")) return operatingSystem(m);
    if (is(u"Win32_Processor")) return processors(m);
    if (is(u"Win32_PhysicalMemory")) return physicalMemory(m);
    if (is(u"Win32_VideoController")) return videoControllers(m);
    if (is(u"Win32_NetworkAdapter")) return networkAdapters(m);
    if (is(u"Win32_LogicalDisk")) return logicalDisks(m);
    // An unknown class yields no instances.
    return {};
}

}  // namespace pelora::sysinfo::wbem::linux_backend
