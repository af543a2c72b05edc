/*
 * Turns mount-table text into the list of logical disks, and measures the space of a mounted file
 * system. parseMounts splits each line into device, mount point and file-system type, and
 * unescapes the first two. It classifies each entry through driveTypeOf and keeps only the first
 * entry per device. The removable test is passed in by the caller; blockDeviceRemovable is the
 * version that reads a root's /sys tree. statFsOfMachine stands apart and is called per mount
 * point by whoever holds the list.
 */
#include "sysinfo/wbem/mounts.h"

#include <sys/statvfs.h>

#include <array>
#include <filesystem>

#include "sysinfo/wbem/linux_files.h"

namespace pelora::sysinfo::wbem::linux_backend {

namespace {

// The mount table escapes space, tab, newline and backslash as \ooo.
std::string unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Only a backslash followed by three octal digits is decoded; any other backslash is
        // copied as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string_view::npos) {
                // The three octal digits are weighted 64, 8 and 1: "\040" gives 0*64 + 4*8 + 0 =
                // 32.
                out += char((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

constexpr std::array kNetworkFileSystems{std::string_view("nfs"),   std::string_view("nfs4"),
                                         std::string_view("cifs"),  std::string_view("smb3"),
                                         std::string_view("smbfs"), std::string_view("fuse.sshfs")};

// RAM disks, loop-mounted images and compressed swap are not disks.
constexpr std::array kNotDisks{std::string_view("loop"), std::string_view("ram"),
                               std::string_view("zram")};

bool contains(const auto& list, std::string_view value) {
    for (std::string_view entry : list) {
        if (entry == value) return true;
    }
    return false;
}

std::optional<std::uint32_t> driveTypeOf(std::string_view device, std::string_view fileSystem,
                                         const std::function<bool(std::string_view)>& isRemovable) {
    // The network check comes first because such sources are not /dev paths, e.g. "server:/export"
    // with type "nfs4".
    if (contains(kNetworkFileSystems, fileSystem)) return kDriveNetwork;
    if (!device.starts_with("/dev/")) return std::nullopt;
    // The name is what follows the last slash, so "/dev/mapper/root" is tested as "root" and
    // "/dev/sdb1" as "sdb1".
    const std::string_view name = device.substr(device.rfind('/') + 1);
    for (std::string_view prefix : kNotDisks) {
        // This is a prefix match, so "loop0", "ram1" and "zram0" are all dropped, before the
        // optical test can see them.
        if (name.starts_with(prefix)) return std::nullopt;
    }
    if (fileSystem == "iso9660" || fileSystem == "udf" || name.starts_with("sr")) {
        return kDriveOptical;
    }
    if (isRemovable(name)) return kDriveRemovable;
    return kDriveFixed;
}

}  // namespace

std::optional<FsSpace> statFsOfMachine(const std::string& mountPoint) {
    struct statvfs st {};
    if (::statvfs(mountPoint.c_str(), &st) != 0) return std::nullopt;
    // Both counts are widened to 64 bits before multiplying so that the product cannot wrap in a
    // narrower field type; f_bavail counts only the blocks left to unprivileged users.
    return FsSpace{std::uint64_t(st.f_blocks) * st.f_frsize,
                   std::uint64_t(st.f_bavail) * st.f_frsize};
}

std::vector<LogicalDisk> parseMounts(std::string_view mountsText,
                                     const std::function<bool(std::string_view)>& isRemovable) {
    std::vector<LogicalDisk> disks;
    while (!mountsText.empty()) {
        const std::size_t eol = mountsText.find('\n');
        std::string_view line = mountsText.substr(0, eol);
        mountsText.remove_prefix(eol == std::string_view::npos ? mountsText.size() : eol + 1);

        std::array<std::string_view, 3> fields;
        std::size_t count = 0;
        while (count < fields.size()) {
            // Skips leading blanks; a line holding only blanks becomes empty, which ends the field
            // loop.
            line = line.substr(std::min(line.find_first_not_of(" \t"), line.size()));
            if (line.empty()) break;
            const std::size_t end = std::min(line.find_first_of(" \t"), line.size());
            fields[count++] = line.substr(0, end);
            line.remove_prefix(end);
        }
        // Lines with fewer than three fields, empty ones included, are skipped; fields past the
        // third are never read.
        if (count < fields.size()) continue;

        const std::string device = unescape(fields[0]);
        const auto driveType = driveTypeOf(device, fields[2], isRemovable);
        if (!driveType) continue;
        bool seen = false;
        // Linear search over the disks kept so far: a device mounted twice keeps only its first
        // mount point.
        for (const auto& disk : disks) seen = seen || disk.device == device;
        if (seen) continue;
        disks.push_back({device, unescape(fields[1]), std::string(fields[2]), *driveType});
    }
    return disks;
}

bool blockDeviceRemovable(const std::string& root, std::string_view deviceName) {
    namespace fs = std::filesystem;
    const fs::path entry = fs::path(root) / "sys/class/block" / std::string(deviceName);
    // A whole disk has its own flag, and only the content "1" means removable.
    if (auto own = readTrimmed((entry / "removable").string())) return *own == "1";
    // A partition: the flag is on the disk, its parent directory.
    std::error_code ec;
    // canonical follows the class entry to its device directory, whose parent is the disk when the
    // entry is a partition; any error, such as a missing entry, answers false.
    const fs::path resolved = fs::canonical(entry, ec);
    if (ec) return false;
    const auto parent = readTrimmed((resolved.parent_path() / "removable").string());
    return parent && *parent == "1";
}

}  // namespace pelora::sysinfo::wbem::linux_backend
