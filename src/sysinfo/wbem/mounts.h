#pragma once

// The logical disks of the machine, from the mount table: local block
// devices are fixed disks (or removable/optical ones), network file systems
// are network drives, everything else (proc, tmpfs, overlay, ...) is not a
// disk. Each device counts once however often it is mounted.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelora::sysinfo::wbem::linux_backend {

// Win32_LogicalDisk.DriveType values.
inline constexpr std::uint32_t kDriveRemovable = 2;
inline constexpr std::uint32_t kDriveFixed = 3;
inline constexpr std::uint32_t kDriveNetwork = 4;
inline constexpr std::uint32_t kDriveOptical = 5;

struct LogicalDisk {
    std::string device;      // "/dev/nvme0n1p2", or the network source
    std::string mountPoint;  // as the mount table gives it, unescaped
    std::string fileSystem;
    std::uint32_t driveType = kDriveFixed;
};

// Size and free space of a mounted file system (statvfs: f_blocks and
// f_bavail times f_frsize). Injected so that tests can describe the file
// systems of a fixture mount table.
struct FsSpace {
    std::uint64_t totalBytes = 0;
    std::uint64_t availableBytes = 0;
};
using StatFs = std::function<std::optional<FsSpace>(const std::string& mountPoint)>;

// statvfs(2) on the mount point.
std::optional<FsSpace> statFsOfMachine(const std::string& mountPoint);

// Parses /proc/self/mounts text. `isRemovable(deviceName)` tells whether the
// block device (e.g. "sdb1") sits on a removable medium.
std::vector<LogicalDisk> parseMounts(std::string_view mountsText,
                                     const std::function<bool(std::string_view)>& isRemovable);

// Whether <root>/sys/class/block/<name> (or the disk it is a partition of)
// is marked removable.
bool blockDeviceRemovable(const std::string& root, std::string_view deviceName);

}  // namespace pelora::sysinfo::wbem::linux_backend
