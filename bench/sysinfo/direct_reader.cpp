// The thirteen inventory facts read straight from the files the Linux WMI
// backend reads, with no layers in between: the yardstick for the inventory
// read of pelora-sysinfo. Prints the same JSON object.

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads the whole file and strips trailing newlines and spaces; a missing file yields an empty
// string.
std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// Returns the first line whose text before the separator, with trailing blanks trimmed, equals the
// key, with quotes and blanks trimmed from the value. For example, VERSION_ID="12" gives 12, and
// "VERSION" does not match that line.
std::string field(const std::string& text, const std::string& key, char separator) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(key)) continue;
        auto at = line.find(separator);
        if (at == std::string::npos) continue;
        std::string rest = line.substr(0, at);
        rest.erase(rest.find_last_not_of(" \t") + 1);
        if (rest != key) continue;
        std::string value = line.substr(at + 1);
        value.erase(0, value.find_first_not_of(" \t\""));
        value.erase(value.find_last_not_of(" \t\"") + 1);
        return value;
    }
    return {};
}

// "vendor device" names from pci.ids, as the backend names PCI devices; a
// virtio or other bus device is named by the PCI function above it.
std::string pciName(fs::path device) {
    std::error_code ec;
    // Resolves the sysfs symlink, then walks up to the nearest directory that has a class file,
    // which is the PCI function.
    device = fs::canonical(device, ec);
    while (!device.empty() && device != device.root_path() && !fs::exists(device / "class"))
        device = device.parent_path();
    std::string vendor = read(device / "vendor"), product = read(device / "device");
    // The files hold "0x" followed by four hex digits; the prefix is dropped to match pci.ids.
    if (vendor.size() < 6 || product.size() < 6) return {};
    vendor = vendor.substr(2);
    product = product.substr(2);
    std::ifstream ids("/usr/share/misc/pci.ids");
    std::string vendorName;
    for (std::string line; std::getline(ids, line);) {
        if (vendorName.empty()) {
            // A vendor line is the four-digit id, two spaces and the name, so the name starts at
            // offset 6.
            if (line.starts_with(vendor + "  ")) vendorName = line.substr(6);
        } else if (line.starts_with("\t" + product + "  ")) {
            // A device line is a tab, the four-digit id and two spaces, so its name starts at
            // offset 7.
            return vendorName + " " + line.substr(7);
        } else if (!line.empty() && line[0] != '\t' && line[0] != '#') {
            // The next unindented, non-comment line begins another vendor; the device was not
            // found, so only the vendor name is returned.
            break;
        }
    }
    return vendorName;
}

// Only quotes and backslashes are escaped.
std::string json(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

int main() {
    const fs::path dmi = "/sys/class/dmi/id";
    const std::string os = read("/etc/os-release");
    const std::string cpuinfo = read("/proc/cpuinfo");

    std::uint64_t memory = 0;
    const std::string blockSize = read("/sys/devices/system/memory/block_size_bytes");
    std::error_code ec;
    // Passing ec makes a missing directory an empty loop instead of an exception. The total is the
    // online block count times the block size, which is read as hex; for example, blocks of
    // 0x8000000 (128 MiB) times 16 give 2 GiB.
    for (const auto& e : fs::directory_iterator("/sys/devices/system/memory", ec))
        if (e.path().filename().string().starts_with("memory") && read(e.path() / "online") == "1")
            memory += std::stoull(blockSize, nullptr, 16);

    std::string video;
    for (const auto& e : fs::directory_iterator("/sys/class/drm", ec))
        if (read(e.path() / "device/class").starts_with("0x03")) video = pciName(e.path() / "device");

    std::string network, bluetooth;
    for (const auto& e : fs::directory_iterator("/sys/class/net", ec))
        if (network.empty() && fs::exists(e.path() / "device") && read(e.path() / "operstate") == "up")
            network = pciName(e.path() / "device");
    for (const auto& e : fs::directory_iterator("/sys/class/bluetooth", ec))
        if (bluetooth.empty()) bluetooth = "Bluetooth Adapter (" + e.path().filename().string() + ")";

    std::uint64_t disks = 0;
    std::set<std::string> seen;
    std::istringstream mounts(read("/proc/self/mounts"));
    for (std::string device, mountPoint, rest; mounts >> device >> mountPoint && std::getline(mounts, rest);) {
        // Each /dev device counts once even when it is mounted in several places.
        if (!device.starts_with("/dev/") || !seen.insert(device).second) continue;
        struct statvfs s {};
        // Total size is the fragment count times the fragment size; a mount that statvfs cannot
        // read adds nothing.
        if (statvfs(mountPoint.c_str(), &s) == 0) disks += std::uint64_t(s.f_blocks) * s.f_frsize;
    }

    const std::vector<std::pair<const char*, std::string>> facts{
        {"biosSerialNumber", read(dmi / "product_serial")},
        {"computerSystemManufacturer", read(dmi / "sys_vendor")},
        {"computerSystemModel", read(dmi / "product_name")},
        {"computerSystemProductUUID", read(dmi / "product_uuid")},
        {"operatingSystemCaption", field(os, "PRETTY_NAME", '=')},
        {"operatingSystemBuildNumber", read("/proc/sys/kernel/osrelease")},
        {"operatingSystemVersion", field(os, "VERSION_ID", '=')},
        {"videoControllerName", video},
        {"processorName", field(cpuinfo, "model name", ':')},
        {"physicalMemoryCapacity", memory ? std::to_string(memory) : ""},
        {"networkAdapterName", network},
        {"bluetoothAdapterName", bluetooth},
        {"logicDiskTotalSize", std::to_string(disks)},
    };
    std::string out = "{\n";
    for (std::size_t i = 0; i < facts.size(); ++i)
        out += std::string("  ") + json(facts[i].first) + ": " + json(facts[i].second) +
               (i + 1 < facts.size() ? ",\n" : "\n");
    std::fputs((out + "}\n").c_str(), stdout);
}
