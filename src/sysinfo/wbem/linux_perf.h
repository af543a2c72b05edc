#pragma once

// The performance counters of the monitor, answered from /proc/meminfo,
// /proc/stat and statvfs of the fixed disks. refresh() takes one sample; the
// readers give the values of the last one. Cheap enough to run every second
// for hours: the /proc files stay open and are re-read with pread into
// buffers that are kept, the mount table is parsed again only when the kernel
// reports a change, and nothing is allocated per sample unless the set of
// processors or disks changed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sysinfo/wbem/linux_machine.h"

namespace pelora::sysinfo::wbem::linux_backend {

// A /proc file kept open and read whole from its start on every call.
class ProcFile {
public:
    explicit ProcFile(std::string path) : _path(std::move(path)) {}
    ~ProcFile();
    ProcFile(const ProcFile&) = delete;
    ProcFile& operator=(const ProcFile&) = delete;

    // The current content, valid until the next read; nullopt when unreadable.
    std::optional<std::string_view> read();
    int fd();

private:
    std::string _path;
    int _fd = -1;
    std::vector<char> _buffer = std::vector<char>(4096);
};

class PerfCounters {
public:
    enum Source : unsigned { kMemory = 1, kDisk = 2, kProcessor = 4 };

    struct Processor {
        std::u16string name;  // "0", "1", ... as Windows names them; "_Total"
        std::uint32_t percentIdleTime = 0;
        std::uint32_t percentProcessorTime = 0;
        std::uint64_t lastIdle = 0;
        std::uint64_t lastTotal = 0;
        bool sampled = false;
    };

    explicit PerfCounters(Machine machine);

    // Takes a sample of the given sources (a combination of Source bits).
    void refresh(unsigned sources);

    std::optional<std::uint32_t> availableMBytes() const { return _availableMBytes; }
    std::optional<std::uint32_t> diskPercentFreeSpace() const { return _diskPercentFree; }
    std::optional<std::uint32_t> diskFreeMegabytes() const { return _diskFreeMegabytes; }
    // "0".."N-1" then "_Total", as WMI enumerates them; empty before the
    // first sample. Percentages are rates between two samples, so 0 after
    // the first one.
    const std::vector<Processor>& processors() const { return _processors; }
    const Processor* processor(std::u16string_view name) const;

private:
    void refreshMemory();
    void refreshDisks();
    void refreshProcessors();

    Machine _machine;
    ProcFile _meminfo;
    ProcFile _stat;
    ProcFile _mounts;
    bool _mountsRead = false;
    std::vector<std::string> _fixedDiskMountPoints;

    std::optional<std::uint32_t> _availableMBytes;
    std::optional<std::uint32_t> _diskPercentFree;
    std::optional<std::uint32_t> _diskFreeMegabytes;

    struct RawCpu {
        long number;  // -1 for the "cpu" line of all processors
        std::uint64_t idle;
        std::uint64_t total;
    };
    std::vector<RawCpu> _raw;
    std::vector<Processor> _processors;
};

}  // namespace pelora::sysinfo::wbem::linux_backend
