// The Linux backend on a fixture tree (exact values) and on this machine's
// /proc and /sys (shapes).

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "sysinfo/wbem/linux_runtime.h"
#include "sysinfo/wbem_test_support.h"

namespace pelora::sysinfo::wbem {
namespace {

namespace fs = std::filesystem;
using linux_backend::FsSpace;
using linux_backend::Machine;
using testing::Connection;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::queryValues;

// One gibibyte, 1073741824 bytes. It is used to size the fixture file systems, so the expected
// byte and megabyte counts below can be checked by hand.
constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;

// Reads the whole file as text. A file that cannot be opened gives an empty string rather than an
// error.
std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Overwrites in place: the backend keeps /proc files open, as it would the
// real ones, so the file must stay the same inode.
void overwrite(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
}

// A private copy of the "workstation" fixture tree, so that tests can change
// files, with the file systems of its mount table.
class FixtureMachineTest : public ::testing::Test {
protected:
    // Each test gets its own fresh copy of the fixture tree, so edits made by one test never reach
    // another.
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, which is why the pattern must be a
        // writable array. After the call, root is the unique directory that was created.
        char pattern[] = "/tmp/pelora-wbem-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        // copy_symlinks copies links as links instead of following them, so the linked layout of
        // the fixture's sysfs survives in the copy.
        fs::copy(fs::path(PELORA_SYSINFO_FIXTURES) / "workstation", root,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        // mkdtemp creates the directory as owner-only. Read and search rights for others are added
        // so that a child process running under another uid can still enter the tree.
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    void TearDown() override { fs::remove_all(root); }

    // The lambda captures a copy of spaces, so changes to the map after machine() is called do not
    // reach that Machine. Any mount point missing from the map, such as /mnt/share, gets no
    // statistics.
    Machine machine() const {
        Machine m;
        m.root = root.string();
        m.statFs = [spaces = spaces](const std::string& mountPoint) -> std::optional<FsSpace> {
            const auto found = spaces.find(mountPoint);
            if (found == spaces.end()) return std::nullopt;
            return found->second;
        };
        return m;
    }

    fs::path root;
    // Each entry is mount point to {total, free} bytes, in the order the disk counters below
    // depend on. Mounts of the fixture's mount table that are absent here have no statistics.
    std::map<std::string, FsSpace> spaces{
        {"/", {512 * kGiB, 100 * kGiB}},
        {"/boot/efi", {kGiB / 2, kGiB / 4}},
        {"/mnt/my disk", {1024 * kGiB, 1024 * kGiB}},
        {"/media/user/STICK", {32 * kGiB, 16 * kGiB}},
    };
};

// Every case runs a full query and reads one property from each returned object, in the order
// given by the backend.
TEST_F(FixtureMachineTest, InventoryQueriesGiveTheFixtureValuesInWmiOrder) {
    auto runtime = makeLinuxRuntime(machine());
    Connection wmi(*runtime);
    ASSERT_EQ(wmi.connectResult, kSOk);

    struct Case {
        std::u16string query;
        std::u16string property;
        std::vector<std::string> expected;
    };
    // A "<failed …>" entry is how queryValues reports a Get that failed, and "<other>" is a value
    // that is not a string. An empty list means the query succeeded with no objects, as for an
    // unknown class or a WHERE on an unknown property.
    const Case cases[] = {
        {u"SELECT * FROM Win32_Bios", u"SerialNumber", {"ORV-5CD1234XYZ"}},
        {u"SELECT * FROM Win32_ComputerSystem", u"Manufacturer", {"Orvo"}},
        {u"SELECT * FROM Win32_ComputerSystem", u"Model", {"Orvo Book 14"}},
        {u"SELECT * FROM Win32_ComputerSystemProduct",
         u"UUID",
         {"4C4C4544-0042-3510-8052-B4C04F564433"}},
        {u"SELECT * FROM Win32_OperatingSystem", u"Caption", {"Debian GNU/Linux 12 (bookworm)"}},
        {u"SELECT * FROM Win32_OperatingSystem", u"BuildNumber", {"6.1.0-18-amd64"}},
        {u"SELECT * FROM Win32_OperatingSystem", u"Version", {"12"}},
        // card0 and card1 are display controllers; the connector entry is not.
        {u"SELECT * FROM Win32_VideoController",
         u"Name",
         {"Intel Corporation UHD Graphics 620", "NVIDIA Corporation GP108M [GeForce MX150]"}},
        // Eight logical processors in one package: one instance, as WMI.
        {u"SELECT * FROM Win32_Processor", u"Name", {"Intel(R) Core(TM) i7-8550U CPU @ 1.80GHz"}},
        // Four online blocks of 128 MiB; the offline one does not count.
        {u"SELECT * FROM Win32_PhysicalMemory", u"Capacity", {"536870912"}},
        {u"SELECT * FROM Win32_NetworkAdapter WHERE PhysicalAdapter=true AND NetEnabled=true",
         u"Name",
         {"Intel Corporation Wireless 8265 / 8275",
          "Realtek Semiconductor Corp. RTL8153 Gigabit Ethernet Adapter"}},
        {u"SELECT * FROM Win32_NetworkAdapter WHERE PhysicalAdapter=true",
         u"Name",
         {"Intel Corporation Ethernet Connection (4) I219-LM",
          "Intel Corporation Wireless 8265 / 8275",
          "Realtek Semiconductor Corp. RTL8153 Gigabit Ethernet Adapter",
          "Intel Corp. Bluetooth 9460/9560 Jefferson Peak (JfP)"}},
        {u"SELECT * FROM Win32_NetworkAdapter WHERE PhysicalAdapter=FALSE",
         u"Name",
         {"lo", "docker0"}},
        // /home is the root device again; loop, tmpfs and overlay are no disks.
        {u"SELECT * FROM Win32_LogicalDisk WHERE DriveType=3",
         u"Size",
         {"549755813888", "536870912", "1099511627776"}},
        {u"SELECT * FROM Win32_LogicalDisk WHERE DriveType=3",
         u"DeviceID",
         {"/", "/boot/efi", "/mnt/my disk"}},
        {u"SELECT * FROM Win32_LogicalDisk WHERE DriveType=2", u"DeviceID", {"/media/user/STICK"}},
        {u"SELECT * FROM Win32_LogicalDisk WHERE DriveType=4", u"DeviceID", {"/mnt/share"}},
        {u"SELECT * FROM Win32_LogicalDisk WHERE DriveType=5", u"DeviceID", {"/media/user/CDROM"}},
        // The share has no statistics here: its size is no value.
        {u"select * from win32_logicaldisk where drivetype = 4", u"Size", {"<failed 0x80041003>"}},
        // Non-text properties are not strings, as WMI's VARIANTs.
        {u"SELECT * FROM Win32_NetworkAdapter WHERE NetConnectionID='lo'",
         u"PhysicalAdapter",
         {"<other>"}},
        {u"SELECT * FROM Win32_Bios", u"Manufacturer", {"<failed 0x80041002>"}},
        {u"SELECT * FROM Win32_Fan", u"Name", {}},
        {u"SELECT * FROM Win32_Bios WHERE NoSuchProperty=1", u"SerialNumber", {}},
    };
    // hr starts as a failure code, so the second expectation proves that queryValues actually
    // stored a success. A query that matches nothing must still report success.
    for (const auto& c : cases) {
        HRESULT hr = kEFail;
        EXPECT_EQ(queryValues(*wmi.ns, c.query, c.property, &hr), c.expected)
            << testing::narrow(c.query) << " / " << testing::narrow(c.property);
        EXPECT_EQ(hr, kSOk) << testing::narrow(c.query);
    }
}

// The backend accepts only SELECT * with an optional WHERE of equality tests joined by AND. Named
// property lists, OR, comparison operators, a missing class, other verbs and an unterminated quote
// are all rejected.
TEST_F(FixtureMachineTest, QueriesOutsideTheSubsetFailLikeAnInvalidWmiQuery) {
    auto runtime = makeLinuxRuntime(machine());
    Connection wmi(*runtime);
    for (std::u16string_view query :
         {u"SELECT Name FROM Win32_Bios", u"SELECT * FROM Win32_Bios WHERE A=1 OR B=2",
          u"SELECT * FROM Win32_Bios WHERE A>1", u"SELECT * FROM", u"DELETE FROM Win32_Bios",
          u"SELECT * FROM Win32_Bios WHERE Name='open"}) {
        // The enumerator must stay null when the query is rejected, so a caller never receives a
        // half-built result.
        ComPtr<Enumerator> enumerator;
        EXPECT_EQ(wmi.ns->ExecQuery(u"WQL", query, 0x30, nullptr, enumerator.put()),
                  kWbemEInvalidQuery)
            << testing::narrow(query);
        EXPECT_FALSE(enumerator);
    }
    ComPtr<Enumerator> enumerator;
    // The query text is valid, but any language other than WQL gives the distinct
    // invalid-query-type code.
    EXPECT_EQ(
        wmi.ns->ExecQuery(u"SQL", u"SELECT * FROM Win32_Bios", 0x30, nullptr, enumerator.put()),
        kWbemEInvalidQueryType);
}

// The fixture has two video controllers, so a request for more objects than remain must return the
// partial count together with WBEM_S_FALSE.
TEST_F(FixtureMachineTest, NextReportsTheEndWithWbemSFalse) {
    auto runtime = makeLinuxRuntime(machine());
    Connection wmi(*runtime);
    ComPtr<Enumerator> enumerator;
    ASSERT_EQ(wmi.ns->ExecQuery(u"WQL", u"SELECT * FROM Win32_VideoController", 0x30, nullptr,
                                enumerator.put()),
              kSOk);
    ClassObject* objects[3] = {};
    // The value 99 detects whether Next writes returned at all. After the first object, asking for
    // 3 yields 1 and S_FALSE, and a further call yields 0.
    std::uint32_t returned = 99;
    EXPECT_EQ(enumerator->Next(kWbemInfinite, 1, objects, &returned), kSOk);
    EXPECT_EQ(returned, 1u);
    objects[0]->Release();
    EXPECT_EQ(enumerator->Next(kWbemInfinite, 3, objects, &returned), kWbemSFalse);
    EXPECT_EQ(returned, 1u);
    objects[0]->Release();
    EXPECT_EQ(enumerator->Next(kWbemInfinite, 1, objects, &returned), kWbemSFalse);
    EXPECT_EQ(returned, 0u);
}

// Runs `check` as an unprivileged user (in a child process when the tests run
// as root, who may read every file) and returns whether it held.
bool holdsForNormalUser(const std::function<bool()>& check) {
    // A non-root run already lacks root's reach, so check runs in place. Only root needs the fork.
    if (::geteuid() != 0) return check();
    // A forked child cannot report gtest expectations back to the parent, so check returns a bool
    // and the child passes it on through its exit code.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is dropped before the user, because once the uid is no longer 0 setgid would
        // fail. If either call fails, the child exits with 1, so a root run cannot pass by
        // mistake. _exit skips the child's atexit handlers, which keeps the child from running the
        // parent's copied test framework state.
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(dropped && check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Only a normal exit with status 0 counts as holding. A signal or crash in the child is
    // treated as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An unreadable DMI file and an absent one must produce two different failure codes. A readable
// file beside them must still be read.
TEST_F(FixtureMachineTest, RootOnlyDmiValuesAreAFailedGetNotANull) {
    const fs::path dmi = root / "sys/class/dmi/id";
    // These files become owner-only. After a root copy the owner is root, so the dropped user
    // cannot read them. product_name is removed, which makes Model take the not-found path.
    fs::permissions(dmi / "product_serial", fs::perms::owner_read);
    fs::permissions(dmi / "product_uuid", fs::perms::owner_read);
    fs::remove(dmi / "product_name");
    // The unprivileged child needs search rights on every directory down to dmi/id. Without them,
    // even the readable Manufacturer file would fail.
    for (const fs::path& dir : {root / "sys", root / "sys/class", root / "sys/class/dmi", dmi}) {
        fs::permissions(dir, fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
    }
    // The Machine is built in the parent, so the child only runs the backend and does not touch
    // the fixture's setup.
    const Machine m = machine();
    EXPECT_TRUE(holdsForNormalUser([&] {
        auto runtime = makeLinuxRuntime(m);
        Connection wmi(*runtime);
        return queryValues(*wmi.ns, u"SELECT * FROM Win32_Bios", u"SerialNumber") ==
                   std::vector<std::string>{"<failed 0x80041003>"} &&
               queryValues(*wmi.ns, u"SELECT * FROM Win32_ComputerSystemProduct", u"UUID") ==
                   std::vector<std::string>{"<failed 0x80041003>"} &&
               queryValues(*wmi.ns, u"SELECT * FROM Win32_ComputerSystem", u"Model") ==
                   std::vector<std::string>{"<failed 0x80041002>"} &&
               queryValues(*wmi.ns, u"SELECT * FROM Win32_ComputerSystem", u"Manufacturer") ==
                   std::vector<std::string>{"Orvo"};
    }));
}

// When /etc/os-release is missing the backend must fall back to /usr/lib, and Caption then comes
// from PRETTY_NAME.
TEST_F(FixtureMachineTest, FallbacksForOsVersionAndInstalledMemory) {
    // A rolling distribution without VERSION_ID, its os-release only in
    // /usr/lib; no memory block directory.
    fs::create_directories(root / "usr/lib");
    fs::rename(root / "etc/os-release", root / "usr/lib/os-release");
    // The quotes are single on purpose, so the parser has to strip them too. There is no
    // VERSION_ID, so Version must come from elsewhere: the expected 6.1.0 is the leading part of
    // the kernel release that BuildNumber gives.
    overwrite(root / "usr/lib/os-release", "NAME=\"Arch Linux\"\nPRETTY_NAME='Arch Linux'\n");
    // Without memory block directories, Capacity falls back to MemTotal. The fixture's 16112340 kB
    // becomes 16112340 × 1024 bytes in one instance.
    fs::remove_all(root / "sys/devices/system/memory");

    auto runtime = makeLinuxRuntime(machine());
    Connection wmi(*runtime);
    EXPECT_THAT(queryValues(*wmi.ns, u"SELECT * FROM Win32_OperatingSystem", u"Caption"),
                ElementsAre("Arch Linux"));
    EXPECT_THAT(queryValues(*wmi.ns, u"SELECT * FROM Win32_OperatingSystem", u"Version"),
                ElementsAre("6.1.0"));
    EXPECT_THAT(queryValues(*wmi.ns, u"SELECT * FROM Win32_PhysicalMemory", u"Capacity"),
                ElementsAre(std::to_string(16112340ull * 1024)));
}

// --- Monitor ---

struct Refreshed {
    // Both pointers refer to the same refresher object. One drives Refresh and the other adds
    // objects and enumerators to it.
    ComPtr<Refresher> refresher;
    ComPtr<ConfigureRefresher> configure;
};

// EXPECT is used rather than ASSERT because gtest's fatal assertions can only be used in functions
// that return void. A failure leaves the null pointers for the caller's own checks.
Refreshed makeRefresher(Runtime& runtime) {
    Refreshed r;
    EXPECT_EQ(createInstance(runtime, kClsidWbemRefresher, kIidWbemRefresher, r.refresher), kSOk);
    EXPECT_EQ(queryInterface(r.refresher.get(), kIidWbemConfigureRefresher, r.configure), kSOk);
    return r;
}

// Returns a null access pointer when AddObjectByPath fails, so callers can test it with
// ASSERT_TRUE before reading.
ComPtr<ObjectAccess> addPath(ConfigureRefresher& configure, Services* ns,
                             std::u16string_view path) {
    ComPtr<ClassObject> object;
    EXPECT_EQ(configure.AddObjectByPath(ns, path, 0, nullptr, object.put(), nullptr), kSOk);
    ComPtr<ObjectAccess> access;
    if (object) {
        EXPECT_EQ(queryInterface(object.get(), kIidWbemObjectAccess, access), kSOk);
    }
    return access;
}

// A property the object lacks, or one that cannot be read as a DWORD, gives nullopt rather than a
// failed test. Callers decide what that means.
std::optional<std::uint32_t> readDword(ObjectAccess& object, std::u16string_view property) {
    std::int32_t type = 0;
    std::int32_t handle = 0;
    std::uint32_t value = 0;
    if (failed(object.GetPropertyHandle(property, &type, &handle))) return std::nullopt;
    if (failed(object.ReadDWORD(handle, &value))) return std::nullopt;
    return value;
}

// (Name, value of `property`) of every object of a hi-perf enumerator.
std::vector<std::pair<std::string, std::uint32_t>> enumValues(HiPerfEnum& hiPerfEnum,
                                                              std::u16string_view property) {
    // The first call, with no buffer, only asks for the count. It must report buffer-too-small
    // unless the enumerator holds no objects, in which case it reports S_OK.
    std::uint32_t needed = 0;
    const HRESULT sizing = hiPerfEnum.GetObjects(0, 0, nullptr, &needed);
    EXPECT_EQ(sizing, needed ? kWbemEBufferTooSmall : kSOk);
    std::vector<ObjectAccess*> objects(needed);
    std::uint32_t returned = 0;
    EXPECT_EQ(hiPerfEnum.GetObjects(0, needed, objects.data(), &returned), kSOk);
    std::vector<std::pair<std::string, std::uint32_t>> values;
    for (std::uint32_t i = 0; i < returned; ++i) {
        // GetObjects hands out one reference for each object. Adopting it releases that reference
        // when the loop moves on.
        auto object = ComPtr<ObjectAccess>::adopt(objects[i]);
        values.emplace_back(testing::describeGet(*object, u"Name"),
                            readDword(*object, property).value_or(999));
    }
    return values;
}

constexpr std::u16string_view kProcessorTotal =
    u"Win32_PerfFormattedData_PerfOS_Processor.Name=\"_Total\"";
constexpr std::u16string_view kDiskTotal =
    u"Win32_PerfFormattedData_PerfDisk_LogicalDisk.Name=\"_Total\"";

// The disk and processor objects are added by path in between the two enumerators, so the values
// must not depend on the order in which things are registered.
TEST_F(FixtureMachineTest, MonitorCountersFromProcAndStatvfs) {
    auto runtime = makeLinuxRuntime(machine());
    Connection wmi(*runtime);
    Refreshed r = makeRefresher(*runtime);
    ComPtr<HiPerfEnum> memory;
    ComPtr<HiPerfEnum> processors;
    std::int32_t id = 0;
    ASSERT_EQ(r.configure->AddEnum(wmi.ns.get(), u"Win32_PerfFormattedData_PerfOS_Memory", 0,
                                   nullptr, memory.put(), &id),
              kSOk);
    auto disk = addPath(*r.configure, wmi.ns.get(), kDiskTotal);
    auto total = addPath(*r.configure, wmi.ns.get(), kProcessorTotal);
    ASSERT_EQ(r.configure->AddEnum(wmi.ns.get(), u"Win32_PerfFormattedData_PerfOS_Processor", 0,
                                   nullptr, processors.put(), &id),
              kSOk);
    ASSERT_TRUE(disk && total);

    // Adding the processor objects read /proc/stat: the first Refresh measures
    // the time since then, as Windows' formatted counters do.
    overwrite(root / "proc/stat", readFile(root / "proc/stat.second"));
    ASSERT_EQ(r.refresher->Refresh(0), kSOk);
    // The memory object has no Name, hence the failed Get. 8192 MiB comes from the fixture's
    // meminfo.
    EXPECT_THAT(enumValues(*memory, u"AvailableMBytes"),
                ElementsAre(std::pair{"<failed 0x80041002>", 8192u}));
    // Fixed disks only: (100 GiB + 256 MiB + 1 TiB) of (512 GiB + 512 MiB + 1 TiB).
    EXPECT_EQ(readDword(*disk, u"FreeMegabytes"), (100u + 1024u) * 1024u + 256u);
    // 1124.25 GiB free of 1536.5 GiB is 73.17 percent, reported as 73. The removable stick and the
    // share without statistics are left out.
    EXPECT_EQ(readDword(*disk, u"PercentFreeSpace"), 73u);
    using P = std::pair<std::string, std::uint32_t>;
    // cpu7 spent 40 of 100 ticks idle and 20 waiting for I/O: 60 % idle.
    EXPECT_THAT(enumValues(*processors, u"PercentIdleTime"),
                ElementsAre(P{"0", 90}, P{"1", 75}, P{"2", 50}, P{"3", 25}, P{"4", 10}, P{"5", 0},
                            P{"6", 100}, P{"7", 60}, P{"_Total", 51}));
    EXPECT_THAT(enumValues(*processors, u"PercentProcessorTime"),
                ElementsAre(P{"0", 10}, P{"1", 25}, P{"2", 50}, P{"3", 75}, P{"4", 90}, P{"5", 100},
                            P{"6", 0}, P{"7", 40}, P{"_Total", 49}));
    // The mean of the per-CPU idle values is 410 / 8 = 51.25, and of the busy values 390 / 8 =
    // 48.75. The totals are expected as 51 and 49, which add up to 100. The object added by path
    // must match the _Total entry of the enumerator.
    EXPECT_EQ(readDword(*total, u"PercentIdleTime"), 51u);
    EXPECT_EQ(readDword(*total, u"PercentProcessorTime"), 49u);

    // 1048575 kB / 1024 is 1023.999, and the expected 1023 shows the megabyte value is truncated,
    // not rounded.
    overwrite(root / "proc/meminfo", "MemTotal: 16112340 kB\nMemAvailable: 1048575 kB\n");
    ASSERT_EQ(r.refresher->Refresh(0), kSOk);
    EXPECT_THAT(enumValues(*memory, u"AvailableMBytes"),
                ElementsAre(std::pair{"<failed 0x80041002>", 1023u}));
    EXPECT_EQ(readDword(*total, u"PercentIdleTime"), 51u) << "no time passed: the last rate stays";
}

TEST_F(FixtureMachineTest, RefresherRejectsUnknownPathsClassesAndNamespaces) {
    auto runtime = makeLinuxRuntime(machine());
    Connection wmi(*runtime);
    Refreshed r = makeRefresher(*runtime);
    struct Case {
        std::u16string_view path;
        HRESULT expected;
    };
    for (const Case& c : {
             // The first two paths succeed: a processor by Name key, and the memory class as a
             // singleton with =@. A disk name not among the mounts gives not-found, a class
             // outside the counter set gives invalid-class, and a path with no key gives
             // invalid-path.
             Case{u"Win32_PerfFormattedData_PerfOS_Processor.Name=\"3\"", kSOk},
             Case{u"Win32_PerfFormattedData_PerfOS_Memory=@", kSOk},
             Case{u"Win32_PerfFormattedData_PerfDisk_LogicalDisk.Name=\"C:\"", kWbemENotFound},
             Case{u"Win32_Fan.Name=\"_Total\"", kWbemEInvalidClass},
             Case{u"Win32_PerfFormattedData_PerfOS_Processor", kWbemEInvalidObjectPath},
         }) {
        ComPtr<ClassObject> object;
        EXPECT_EQ(
            r.configure->AddObjectByPath(wmi.ns.get(), c.path, 0, nullptr, object.put(), nullptr),
            c.expected)
            << testing::narrow(c.path);
        // An object must be returned exactly when the call succeeds, never alongside an error.
        EXPECT_EQ(bool(object), succeeded(c.expected));
    }
    ComPtr<HiPerfEnum> hiPerfEnum;
    EXPECT_EQ(
        r.configure->AddEnum(wmi.ns.get(), u"Win32_Fan", 0, nullptr, hiPerfEnum.put(), nullptr),
        kWbemEInvalidClass);
    ComPtr<ClassObject> object;
    // A null namespace is checked before the path, so a valid path does not hide it.
    EXPECT_EQ(
        r.configure->AddObjectByPath(nullptr, kProcessorTotal, 0, nullptr, object.put(), nullptr),
        kWbemEInvalidParameter);

    auto total = addPath(*r.configure, wmi.ns.get(), kProcessorTotal);
    ASSERT_TRUE(total);
    std::int32_t type = 0;
    std::int32_t handle = 0;
    // Property handles are scoped to the object's own class: a memory property on a processor
    // object is not found.
    EXPECT_EQ(total->GetPropertyHandle(u"AvailableMBytes", &type, &handle), kWbemENotFound);
}

// --- COM rules ---

TEST_F(FixtureMachineTest, RuntimeKeepsComsPerThreadAndProcessRules) {
    // Before any CoInitializeEx on this thread, both object creation and security setup must fail
    // as not initialised.
    auto runtime = makeLinuxRuntime(machine());
    Unknown* object = nullptr;
    EXPECT_EQ(
        runtime->CoCreateInstance(kClsidWbemLocator, nullptr, kClsctxAll, kIidWbemLocator, &object),
        kCoENotInitialized);
    EXPECT_EQ(
        runtime->CoInitializeSecurity(nullptr, -1, nullptr, nullptr, 0, 3, nullptr, 0, nullptr),
        kCoENotInitialized);

    EXPECT_EQ(runtime->CoInitializeEx(nullptr, kCoinitApartmentThreaded), kSOk);
    // Repeating the same apartment mode returns S_FALSE and counts as a second initialisation.
    // Switching to the multithreaded mode fails and must not add to the count.
    EXPECT_EQ(runtime->CoInitializeEx(nullptr, kCoinitApartmentThreaded), kSFalse);
    EXPECT_EQ(runtime->CoInitializeEx(nullptr, 0 /* multithreaded */), kRpcEChangedMode);
    // Security is set once for each process. It succeeds here because this is the first call since
    // the runtime was made.
    EXPECT_EQ(
        runtime->CoInitializeSecurity(nullptr, -1, nullptr, nullptr, 0, 3, nullptr, 0, nullptr),
        kSOk);

    // Another thread initialises for itself; security is already set.
    std::thread([&] {
        // Initialisation is tracked for each thread, so this thread starts from zero and gets
        // S_OK. Its CoUninitialize balances it without touching the main thread's count.
        EXPECT_EQ(runtime->CoInitializeEx(nullptr, kCoinitApartmentThreaded), kSOk);
        EXPECT_EQ(
            runtime->CoInitializeSecurity(nullptr, -1, nullptr, nullptr, 0, 3, nullptr, 0, nullptr),
            kRpcETooLate);
        runtime->CoUninitialize();
    }).join();

    // The locator class exists, but not with the refresher-configuration interface. An
    // unregistered class ID gives a different error.
    EXPECT_EQ(runtime->CoCreateInstance(kClsidWbemLocator, nullptr, kClsctxAll,
                                        kIidWbemConfigureRefresher, &object),
              kENoInterface);
    EXPECT_EQ(
        runtime->CoCreateInstance(Guid{1, 2, 3, {}}, nullptr, kClsctxAll, kIidWbemLocator, &object),
        kRegdbEClassNotReg);
    ComPtr<Locator> locator;
    ASSERT_EQ(createInstance(*runtime, kClsidWbemLocator, kIidWbemLocator, locator), kSOk);
    ComPtr<Services> ns;
    // Only the namespace that Connection uses is served. Any other namespace fails at
    // ConnectServer.
    EXPECT_EQ(locator->ConnectServer(u"ROOT\\DEFAULT", std::nullopt, std::nullopt, std::nullopt, 0,
                                     std::nullopt, nullptr, ns.put()),
              kWbemEInvalidNamespace);
    // Setting a proxy blanket on the locator is rejected with E_NOINTERFACE.
    EXPECT_EQ(runtime->CoSetProxyBlanket(locator.get(), 10, 0, std::nullopt, 3, 3, nullptr, 0),
              kENoInterface);

    // Two initialisations need two CoUninitialize calls.
    runtime->CoUninitialize();
    // After one CoUninitialize the count is 1, so this call only raises it back to 2. Both of the
    // following CoUninitialize calls are needed to reach zero.
    EXPECT_EQ(runtime->CoInitializeEx(nullptr, kCoinitApartmentThreaded), kSFalse);
    runtime->CoUninitialize();
    runtime->CoUninitialize();
    EXPECT_EQ(
        runtime->CoCreateInstance(kClsidWbemLocator, nullptr, kClsctxAll, kIidWbemLocator, &object),
        kCoENotInitialized);
}

// --- This machine ---

std::optional<std::string> firstCpuinfoModel() {
    // Returns the first processor's model name, or nullopt on systems whose cpuinfo has no such
    // line.
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with("model name")) {
            // The text after the first colon, with spaces and tabs trimmed. If there is no colon,
            // find gives npos, and npos + 1 wraps to 0, so the whole line is kept. A value of only
            // blanks becomes empty.
            std::string value = line.substr(line.find(':') + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            value.erase(value.find_last_not_of(" \t") + 1);
            return value;
        }
    }
    return std::nullopt;
}

std::uint64_t decimalOrZero(const std::string& text) {
    char* end = nullptr;
    const auto value = std::strtoull(text.c_str(), &end, 10);
    // Anything that is not wholly digits, such as a "<failed …>" entry or an empty string, counts
    // as 0, so it cannot add to a total or pass a greater-than-zero check.
    return end && *end == 0 && !text.empty() ? value : 0;
}

// The real /proc and /sys vary from machine to machine, so only shapes are checked: a non-empty
// list, one memory instance, and a positive total.
TEST(WbemLinuxMachine, InventoryShapesOnThisMachine) {
    Connection wmi(platformRuntime());
    ASSERT_TRUE(succeeded(wmi.initResult));
    ASSERT_EQ(wmi.connectResult, kSOk);
    ASSERT_EQ(wmi.blanketResult, kSOk);

    const auto processors = queryValues(*wmi.ns, u"SELECT * FROM Win32_Processor", u"Name");
    ASSERT_FALSE(processors.empty());
    // Some machines have no model name line, and then the processor name is not compared.
    if (const auto model = firstCpuinfoModel()) {
        EXPECT_EQ(processors.front(), *model);
    }

    const auto memory = queryValues(*wmi.ns, u"SELECT * FROM Win32_PhysicalMemory", u"Capacity");
    ASSERT_EQ(memory.size(), 1u);
    EXPECT_GT(decimalOrZero(memory[0]), 0u);

    std::uint64_t diskBytes = 0;
    for (const auto& size :
         queryValues(*wmi.ns, u"SELECT * FROM Win32_LogicalDisk WHERE DriveType=3", u"Size")) {
        diskBytes += decimalOrZero(size);
    }
    EXPECT_GT(diskBytes, 0u);

    EXPECT_THAT(queryValues(*wmi.ns, u"SELECT * FROM Win32_OperatingSystem", u"BuildNumber"),
                ElementsAre(::testing::Not(IsEmpty())));
}

TEST(WbemLinuxMachine, MonitorShapesOnThisMachine) {
    Connection wmi(platformRuntime());
    Refreshed r = makeRefresher(platformRuntime());
    ComPtr<HiPerfEnum> processors;
    ASSERT_EQ(r.configure->AddEnum(wmi.ns.get(), u"Win32_PerfFormattedData_PerfOS_Processor", 0,
                                   nullptr, processors.put(), nullptr),
              kSOk);
    ComPtr<HiPerfEnum> memory;
    ASSERT_EQ(r.configure->AddEnum(wmi.ns.get(), u"Win32_PerfFormattedData_PerfOS_Memory", 0,
                                   nullptr, memory.put(), nullptr),
              kSOk);
    auto disk = addPath(*r.configure, wmi.ns.get(), kDiskTotal);
    // The first Refresh measures the time since the objects were added, and the second measures
    // since the first. After two, every rate has been computed at least once.
    r.refresher->Refresh(0);
    r.refresher->Refresh(0);

    // Counts the per-CPU lines, which start with "cpu" followed by a digit, leaving out the
    // aggregate "cpu " line. The enumerator must hold one object per online CPU plus _Total.
    const long online = [] {
        std::ifstream in("/proc/stat");
        std::string line;
        long count = 0;
        while (std::getline(in, line))
            count += line.starts_with("cpu") && !line.starts_with("cpu ");
        return count;
    }();
    const auto idle = enumValues(*processors, u"PercentIdleTime");
    ASSERT_EQ(long(idle.size()), online + 1);
    EXPECT_EQ(idle.front().first, "0");
    EXPECT_EQ(idle.back().first, "_Total");
    // A value missing from an object would show up as 999 and fail this bound, just as a rate
    // above 100 would.
    for (const auto& [name, value] : idle) EXPECT_LE(value, 100u) << name;

    const auto available = enumValues(*memory, u"AvailableMBytes");
    ASSERT_EQ(available.size(), 1u);
    EXPECT_GT(available[0].second, 0u);
    // A disk object that failed to be added, or a value that cannot be read, becomes 999 and fails
    // the bound.
    EXPECT_LE(readDword(*disk, u"PercentFreeSpace").value_or(999), 100u);
}

}  // namespace
}  // namespace pelora::sysinfo::wbem
