/*
 * Samples the monitor's counters for memory, processors and fixed disks. ProcFile keeps each /proc
 * file open and re-reads it from offset 0 into a buffer that only grows. PerfCounters::refresh
 * runs the memory, disk and processor steps selected by the source bits, and each step replaces
 * the values of the previous sample. Processor percentages come from the difference between this
 * /proc/stat sample and the previous one stored in each Processor entry, so they need two samples.
 */
#include "sysinfo/wbem/linux_perf.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "sysinfo/wbem/linux_files.h"
#include "sysinfo/wbem/utf16.h"

namespace pelora::sysinfo::wbem::linux_backend {

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// Values above UINT32_MAX saturate at it instead of wrapping.
std::uint32_t clampToUint32(std::uint64_t v) {
    return std::uint32_t(std::min<std::uint64_t>(v, UINT32_MAX));
}

// Reads the unsigned number at the start of `text` (after blanks) and moves
// past it; 0 when there is none.
std::uint64_t takeNumber(std::string_view& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    // When no digits follow, from_chars leaves `end` at the first non-blank, so only the blanks
    // are consumed. A number too large for 64 bits is consumed but read as 0.
    if (ec != std::errc{}) value = 0;
    text.remove_prefix(std::size_t(end - text.data()));
    return value;
}

// The value in kB of a "Key:   12345 kB" line of meminfo.
std::optional<std::uint64_t> meminfoKib(std::string_view text, std::string_view key) {
    std::size_t at = 0;
    while ((at = text.find(key, at)) != std::string_view::npos) {
        // The key must start a line and be followed directly by ':'. This keeps "MemFree" from
        // matching inside another key, or a key like "Active(anon)" from matching "Active". A
        // present key with no number yields 0, not nullopt.
        if ((at == 0 || text[at - 1] == '\n') && at + key.size() < text.size() &&
            text[at + key.size()] == ':') {
            std::string_view rest = text.substr(at + key.size() + 1);
            return takeNumber(rest);
        }
        at += key.size();
    }
    return std::nullopt;
}

// A negative number stands for the aggregate line and matches only "_Total". Otherwise the digits
// are compared one by one without allocating: 12 matches u"12", but not u"012", because the
// lengths differ.
bool nameIsNumber(std::u16string_view name, long number) {
    if (number < 0) return name == u"_Total";
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
    const std::size_t len = std::size_t(end - digits);
    if (name.size() != len) return false;
    for (std::size_t i = 0; i < len; ++i) {
        if (name[i] != char16_t(digits[i])) return false;
    }
    return true;
}

}  // namespace

ProcFile::~ProcFile() {
    if (_fd >= 0) ::close(_fd);
}

int ProcFile::fd() {
    // Opened on first use; after a failed open `_fd` stays -1 and the open is tried again on the
    // next call.
    if (_fd < 0) _fd = ::open(_path.c_str(), O_RDONLY | O_CLOEXEC);
    return _fd;
}

std::optional<std::string_view> ProcFile::read() {
    if (fd() < 0) return std::nullopt;
    std::size_t length = 0;
    for (;;) {
        // Reads at increasing offsets until pread reports end of file, and doubles the buffer
        // whenever it is full. A 6000-byte file in the initial 4096-byte buffer reads 4096 bytes,
        // grows the buffer to 8192, reads 1904 more and then 0, giving length 6000.
        if (length == _buffer.size()) _buffer.resize(_buffer.size() * 2);
        const ssize_t n =
            ::pread(_fd, _buffer.data() + length, _buffer.size() - length, off_t(length));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        length += std::size_t(n);
    }
    return std::string_view(_buffer.data(), length);
}

// The paths sit under the machine's root; no file is opened until its first read.
PerfCounters::PerfCounters(Machine machine)
    : _machine(std::move(machine)),
      _meminfo(_machine.path("/proc/meminfo")),
      _stat(_machine.path("/proc/stat")),
      _mounts(_machine.path("/proc/self/mounts")) {}

void PerfCounters::refresh(unsigned sources) {
    if (sources & kMemory) refreshMemory();
    if (sources & kDisk) refreshDisks();
    if (sources & kProcessor) refreshProcessors();
}

const PerfCounters::Processor* PerfCounters::processor(std::u16string_view name) const {
    for (const auto& p : _processors) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

void PerfCounters::refreshMemory() {
    // Cleared first, so an unreadable meminfo leaves no value and ReadDWORD reports kWbemEFailed.
    _availableMBytes.reset();
    const auto text = _meminfo.read();
    if (!text) return;
    // Kernels before 3.14 have no MemAvailable; MemFree is the nearest.
    auto kib = meminfoKib(*text, "MemAvailable");
    if (!kib) kib = meminfoKib(*text, "MemFree");
    // kB are converted with a floor division: 2047 kB gives 1 MB.
    if (kib) _availableMBytes = clampToUint32(*kib / 1024);
}

void PerfCounters::refreshDisks() {
    // The kernel flags the open mount table (POLLPRI) when a file system is
    // mounted or unmounted, so the table is parsed only then.
    bool changed = !_mountsRead;
    if (!changed && _mounts.fd() >= 0) {
        pollfd p{_mounts.fd(), POLLPRI, 0};
        // Timeout 0, so the check never blocks.
        changed = ::poll(&p, 1, 0) > 0 && (p.revents & (POLLPRI | POLLERR));
    }
    if (changed) {
        // If the table cannot be read, the list stays empty and `_mountsRead` is still set. The
        // totals then come out as 0.
        _fixedDiskMountPoints.clear();
        if (const auto text = _mounts.read()) {
            const auto removable = [&](std::string_view name) {
                return blockDeviceRemovable(_machine.root, name);
            };
            for (const auto& disk : parseMounts(*text, removable)) {
                if (disk.driveType == kDriveFixed) _fixedDiskMountPoints.push_back(disk.mountPoint);
            }
        }
        _mountsRead = true;
    }
    std::uint64_t total = 0;
    std::uint64_t available = 0;
    for (const auto& mountPoint : _fixedDiskMountPoints) {
        // A mount point whose statistics cannot be read adds nothing to either total.
        if (const auto space = _machine.statFs(mountPoint)) {
            total += space->totalBytes;
            available += space->availableBytes;
        }
    }
    // The result is floored and is 0 when no disk reports any size: 50 GiB available out of 200
    // GiB gives 25.
    _diskPercentFree = total ? std::uint32_t(available * 100 / total) : 0;
    _diskFreeMegabytes = clampToUint32(available / kMiB);
}

void PerfCounters::refreshProcessors() {
    const auto text = _stat.read();
    // An unreadable /proc/stat empties the list, so hi-perf enumerators then hand out no
    // processors.
    if (!text) {
        _processors.clear();
        return;
    }
    // "cpu  user nice system idle iowait irq softirq steal guest guest_nice";
    // guest time is already part of user time. Idle is idle + iowait.
    _raw.clear();
    std::string_view rest = *text;
    // Parsing stops at the first line that does not start with "cpu".
    while (rest.starts_with("cpu")) {
        const std::size_t eol = rest.find('\n');
        std::string_view line = rest.substr(3, eol == std::string_view::npos ? eol : eol - 3);
        rest.remove_prefix(eol == std::string_view::npos ? rest.size() : eol + 1);
        long number = -1;
        // The aggregate line has a blank after "cpu", so its number stays -1. "cpu3" parses to 3,
        // and a line whose suffix is not a number is skipped.
        if (!line.empty() && line[0] != ' ') {
            const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), number);
            if (ec != std::errc{}) continue;
            line.remove_prefix(std::size_t(end - line.data()));
        }
        // Reads user through steal. Guest and guest_nice are left out, and any missing field reads
        // as 0.
        std::uint64_t fields[8] = {};
        for (auto& f : fields) f = takeNumber(line);
        std::uint64_t total = 0;
        for (auto f : fields) total += f;
        _raw.push_back({number, fields[3] + fields[4], total});
    }
    // The "cpu" line of all processors comes first; WMI lists "_Total" last.
    if (!_raw.empty() && _raw.front().number < 0)
        std::rotate(_raw.begin(), _raw.begin() + 1, _raw.end());

    // Entries are kept, with their previous sample, only when the count and the names match in
    // order. Otherwise they are rebuilt unsampled, so their percentages stay 0 until the next
    // refresh.
    bool sameSet = _raw.size() == _processors.size();
    for (std::size_t i = 0; sameSet && i < _raw.size(); ++i) {
        sameSet = nameIsNumber(_processors[i].name, _raw[i].number);
    }
    if (!sameSet) {
        _processors.assign(_raw.size(), Processor{});
        for (std::size_t i = 0; i < _raw.size(); ++i) {
            _processors[i].name =
                _raw[i].number < 0 ? u"_Total" : toUtf16(std::to_string(_raw[i].number));
        }
    }
    for (std::size_t i = 0; i < _raw.size(); ++i) {
        Processor& p = _processors[i];
        const RawCpu& now = _raw[i];
        // When no ticks have passed since the last sample, the previous percentages are kept.
        if (p.sampled && now.total > p.lastTotal) {
            const std::uint64_t elapsed = now.total - p.lastTotal;
            // iowait may step backwards on some kernels; never count more
            // idle time than time passed.
            const std::uint64_t idle =
                now.idle > p.lastIdle ? std::min(now.idle - p.lastIdle, elapsed) : 0;
            // Rounds to the nearest percent: an idle of 3 out of 8 elapsed ticks gives (300 + 4) /
            // 8 = 38 idle and 62 processor.
            p.percentIdleTime = std::uint32_t((idle * 100 + elapsed / 2) / elapsed);
            p.percentProcessorTime = 100 - p.percentIdleTime;
        }
        p.lastIdle = now.idle;
        p.lastTotal = now.total;
        p.sampled = true;
    }
}

}  // namespace pelora::sysinfo::wbem::linux_backend
