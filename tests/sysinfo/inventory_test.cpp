/*
 * Tests WmiWin32's inventory read against a FakeWbem machine. getWin32properties runs thirteen WMI
 * queries on a worker thread and returns the record through a future, which the fixture's
 * virtual-clock RunLoop completes. The fixture makes that loop the main loop for each test.
 * scriptMachine loads instances that exercise each field's reduction: last row wins, sums,
 * filters, and null or failed reads. The tests then check the record, the exact COM call sequence
 * and its teardown, caching of a good read, the errors a caller receives, and how records reach
 * listeners of any instance.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/run_loop.h"
#include "sysinfo/com_error.h"
#include "sysinfo/fake_wbem.h"
#include "sysinfo/wmi_win32.h"

namespace pelora::sysinfo {
namespace {

using namespace std::chrono_literals;
using namespace wbem;
using testing::FakeWbem;

// Wraps a UTF-16 string in a string Variant, so each instance row below fits on one line.
Variant text(std::u16string value) { return Variant::string(std::move(value)); }

class InventoryTest : public ::testing::Test {
protected:
    // Makes the fixture's loop the main loop for the whole test. The destructor clears it again,
    // so no later test sees a loop that no longer exists.
    InventoryTest() { core::setMainLoop(&loop); }
    ~InventoryTest() override { core::setMainLoop(nullptr); }

    // Waits (the read runs on a worker thread) and returns the result or rethrows.
    WmiWin32Properties read(WmiWin32& object) {
        auto future = object.getWin32properties();
        // The 20 s bound keeps a read that never finishes from hanging the test. It is an EXPECT,
        // so a timeout is reported and get() is still called.
        EXPECT_TRUE(loop.runUntil([&] { return future.isDone(); }, 20s));
        return future.get();
    }
    template <typename E>
    E readError(WmiWin32& object) {
        try {
            read(object);
        } catch (const E& e) {
            return e;
        }
        throw std::logic_error("the read did not fail as expected");
    }

    // A PC as WMI describes it, with the awkward cases of every reducer.
    void scriptMachine() {
        // Each single-valued class gets one row, and its value becomes the matching field
        // unchanged.
        fake.addInstance(u"Win32_Bios", {{u"SerialNumber", text(u"PF3ABC12")}});
        fake.addInstance(u"Win32_ComputerSystem", {{u"Manufacturer", text(u"Orvo")}, {u"Model", text(u"Orvo Book 14")}});
        fake.addInstance(u"Win32_ComputerSystemProduct", {{u"UUID", text(u"4C4C4544-0042-3510-8051-B7C04F573732")}});
        fake.addInstance(u"Win32_OperatingSystem", {{u"Caption", text(u"Microsoft Windows 11 Pro")},
                                                    {u"BuildNumber", text(u"22631")},
                                                    {u"Version", text(u"10.0.22631")}});
        // Two graphics adapters: the last one listed stands.
        fake.addInstance(u"Win32_VideoController", {{u"Name", text(u"Intel(R) Iris(R) Xe Graphics")}});
        fake.addInstance(u"Win32_VideoController", {{u"Name", text(u"NVIDIA GeForce RTX 4060")}});
        // A processor without a name (NULL) is no value, not a failed read.
        fake.addInstance(u"Win32_Processor", {{u"Name", text(u"13th Gen Intel(R) Core(TM) i7-1360P")}});
        // The expected processorName is the first row's name, so this null row does not overwrite
        // it.
        fake.addInstance(u"Win32_Processor", {{u"Name", Variant::null()}});
        // Two 8 GiB modules.
        fake.addInstance(u"Win32_PhysicalMemory", {{u"Capacity", text(u"8589934592")}});
        // The capacities are summed: 8589934592 + 8589934592 = 17179869184, the expected
        // physicalMemoryCapacity.
        fake.addInstance(u"Win32_PhysicalMemory", {{u"Capacity", text(u"8589934592")}});
        // A disabled Ethernet adapter, an enabled Wi-Fi adapter and Bluetooth.
        fake.addInstance(u"Win32_NetworkAdapter", {{u"Name", text(u"Realtek PCIe GbE Family Controller")},
                                                   {u"PhysicalAdapter", text(u"TRUE")},
                                                   {u"NetEnabled", text(u"FALSE")}});
        // Only this row has both PhysicalAdapter and NetEnabled TRUE, so it matches the adapter
        // query's WHERE clause and becomes networkAdapterName.
        fake.addInstance(u"Win32_NetworkAdapter", {{u"Name", text(u"Intel(R) Wi-Fi 6E AX211 160MHz")},
                                                   {u"PhysicalAdapter", text(u"TRUE")},
                                                   {u"NetEnabled", text(u"TRUE")}});
        // Although disabled, this row's name is the expected bluetoothAdapterName. The WAN
        // Miniport row, which is not physical, appears in neither field.
        fake.addInstance(u"Win32_NetworkAdapter", {{u"Name", text(u"Bluetooth Device (Personal Area Network)")},
                                                   {u"PhysicalAdapter", text(u"TRUE")},
                                                   {u"NetEnabled", text(u"FALSE")}});
        fake.addInstance(u"Win32_NetworkAdapter", {{u"Name", text(u"WAN Miniport (IP)")},
                                                   {u"PhysicalAdapter", text(u"FALSE")},
                                                   {u"NetEnabled", text(u"TRUE")}});
        // Two fixed disks, one of them unreadable, and a removable one.
        fake.addInstance(u"Win32_LogicalDisk", {{u"Size", text(u"510770802688")}, {u"DriveType", text(u"3")}});
        fake.addInstance(u"Win32_LogicalDisk", {{u"Size", text(u"1000204886016")}, {u"DriveType", text(u"3")}});
        // Its Size read fails, so it is left out of the sum: 510770802688 + 1000204886016 =
        // 1510975688704, the expected logicDiskTotalSize. Its scripted 7 is never read.
        fake.addInstance(u"Win32_LogicalDisk", {{u"Size", text(u"7")}, {u"DriveType", text(u"3")}})
            .failGet(u"Size", kWbemEFailed);
        // DriveType 2 falls outside the disk query's DriveType=3 filter, so this size is not
        // counted either.
        fake.addInstance(u"Win32_LogicalDisk", {{u"Size", text(u"31914983424")}, {u"DriveType", text(u"2")}});
    }

    core::RunLoop loop{core::RunLoop::Clock::Virtual};
    FakeWbem fake;
};

// Runs the full script, checks all thirteen fields both as returned and as cached, then checks the
// COM call sequence.
TEST_F(InventoryTest, ReadsTheThirteenFactsOnAWorkerAndLeavesNothingBehind) {
    scriptMachine();
    WmiWin32 wmi(fake.runtime());
    const auto record = read(wmi);

    WmiWin32Properties expected;
    expected.biosSerialNumber = "PF3ABC12";
    expected.computerSystemManufacturer = "Orvo";
    expected.computerSystemModel = "Orvo Book 14";
    expected.computerSystemProductUUID = "4C4C4544-0042-3510-8051-B7C04F573732";
    expected.operatingSystemCaption = "Microsoft Windows 11 Pro";
    expected.operatingSystemBuildNumber = "22631";
    expected.operatingSystemVersion = "10.0.22631";
    expected.videoControllerName = "NVIDIA GeForce RTX 4060";
    expected.processorName = "13th Gen Intel(R) Core(TM) i7-1360P";
    expected.physicalMemoryCapacity = "17179869184";
    expected.networkAdapterName = "Intel(R) Wi-Fi 6E AX211 160MHz";
    expected.bluetoothAdapterName = "Bluetooth Device (Personal Area Network)";
    expected.logicDiskTotalSize = "1510975688704";
    EXPECT_EQ(record, expected);
    EXPECT_EQ(wmi.wmiWin32Properties(), expected);

    const auto names = fake.callNames();
    // The ASSERT_GE comes first so that taking the first five names cannot run past the end.
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(std::vector(names.begin(), names.begin() + 5),
              (std::vector<std::string>{"CoInitializeEx", "CoInitializeSecurity", "CoCreateInstance",
                                        "ConnectServer", "CoSetProxyBlanket"}));
    // The worker leaves COM last, after every other recorded call.
    EXPECT_EQ(names.back(), "CoUninitialize");
    EXPECT_EQ(fake.callsTo("ExecQuery").size(), 13u);
    // Index 10 is the eleventh query, the network adapter one, which carries its filter in the WQL
    // text.
    EXPECT_EQ(fake.callsTo("ExecQuery")[10].args[1],
              "SELECT * FROM Win32_NetworkAdapter WHERE PhysicalAdapter=true AND NetEnabled=true");
    EXPECT_EQ(fake.liveObjects(), 0);
    // The worker kept its COM state to itself.
    EXPECT_FALSE(wmi.comInitResult());

    // Cached: a second call makes no WMI call.
    fake.clearCalls();
    EXPECT_EQ(read(wmi), expected);
    EXPECT_TRUE(fake.calls().empty());
}

// A FakeWbem with no instances: every query succeeds with no rows. The disk total is a sum over no
// sizes, hence "0" where the other fields are "".
TEST_F(InventoryTest, EmptyAnswersAndFailedRowsGiveEmptyTexts) {
    // Queries that run but find nothing: "" everywhere, "0" for the disks.
    WmiWin32 empty(fake.runtime());
    WmiWin32Properties expected;
    expected.logicDiskTotalSize = "0";
    EXPECT_EQ(read(empty), expected);

    // A failed query leaves its own field "" (the disks too).
    FakeWbem partial;
    partial.addInstance(u"Win32_Processor", {{u"Name", text(u"CPU")}});
    partial.addInstance(u"Win32_LogicalDisk", {{u"Size", text(u"100")}, {u"DriveType", text(u"3")}});
    // Scripted by the exact WQL text the disk query uses, so only that query fails, with
    // kWbemEInvalidClass; the processor query still gives "CPU".
    partial.queryResult(u"SELECT * FROM Win32_LogicalDisk WHERE DriveType=3", kWbemEInvalidClass);
    WmiWin32 wmi(partial.runtime());
    const auto record = read(wmi);
    EXPECT_EQ(record.processorName, "CPU");
    EXPECT_EQ(record.logicDiskTotalSize, "");
}

TEST_F(InventoryTest, NothingReadableFailsAndTheNextCallReadsAgain) {
    // With no scripted result for any query, every query fails, no field is readable, and the read
    // throws WmiLoadError instead of returning an empty record.
    fake.defaultQueryResult() = kWbemEInvalidClass;
    WmiWin32 wmi(fake.runtime());
    EXPECT_STREQ(readError<WmiLoadError>(wmi).what(), "Cannot load wmi object");
    EXPECT_FALSE(wmi.wmiWin32Properties());
    EXPECT_EQ(fake.liveObjects(), 0);

    fake.defaultQueryResult() = kSOk;
    // The failure cached nothing, so this read runs all thirteen queries again. Only the Bios row
    // exists now; the other twelve queries succeed with no rows.
    fake.clearCalls();
    fake.addInstance(u"Win32_Bios", {{u"SerialNumber", text(u"SN")}});
    EXPECT_EQ(read(wmi).biosSerialNumber, "SN");
    EXPECT_EQ(fake.callsTo("ExecQuery").size(), 13u);
}

// Each case breaks one step of the connection setup in its own FakeWbem. That step's HRESULT must
// reach the caller as a ComError, with no record cached and no object left alive.
TEST_F(InventoryTest, ComFailuresReachTheCallerAndReleaseEverything) {
    struct Case {
        const char* name;
        void (*script)(FakeWbem&);
        HRESULT expected;
    };
    const Case cases[] = {
        {"apartment", [](FakeWbem& f) { f.runtime().initResult = kRpcEChangedMode; }, kRpcEChangedMode},
        {"locator", [](FakeWbem& f) { f.runtime().createLocatorResult = kRegdbEClassNotReg; }, kRegdbEClassNotReg},
        {"connection", [](FakeWbem& f) { f.connectResult() = kWbemEFailed; }, kWbemEFailed},
        {"blanket", [](FakeWbem& f) { f.runtime().proxyBlanketResult = kEInvalidArg; }, kEInvalidArg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWbem failing;
        c.script(failing);
        WmiWin32 wmi(failing.runtime());
        EXPECT_EQ(readError<ComError>(wmi).hresult(), c.expected);
        EXPECT_FALSE(wmi.wmiWin32Properties());
        EXPECT_EQ(failing.liveObjects(), 0);
        // COM is left on the worker whenever it was entered.
        const bool entered = c.expected != kRpcEChangedMode;
        EXPECT_EQ(failing.callsTo("CoUninitialize").size(), entered ? 1u : 0u);
    }
}

// Records published by one WmiWin32 reach listeners of another: `other` never reads, yet it hears
// reader's record.
TEST_F(InventoryTest, ListenersGetTheCachedRecordFirstThenWhatAnyInstancePublishes) {
    fake.addInstance(u"Win32_Bios", {{u"SerialNumber", text(u"FIRST")}});
    WmiWin32 reader(fake.runtime());
    WmiWin32 other(fake.runtime());

    std::vector<std::optional<WmiWin32Properties>> seenByOther;
    auto subscription = other.wmiWin32PropertiesChanges().listen(
        [&](const std::optional<WmiWin32Properties>& record) { seenByOther.push_back(record); });
    // Deliveries go through the loop, so it is drained before each check.
    loop.drain();
    EXPECT_TRUE(seenByOther.empty());  // nothing cached in `other`

    read(reader);
    loop.drain();
    ASSERT_EQ(seenByOther.size(), 1u);
    EXPECT_EQ(seenByOther[0]->biosSerialNumber, "FIRST");

    // A late listener of the reader gets its cached record at once.
    std::vector<std::string> seenLate;
    auto late = reader.wmiWin32PropertiesChanges().listen(
        [&](const std::optional<WmiWin32Properties>& record) { seenLate.push_back(record->biosSerialNumber); });
    loop.drain();
    EXPECT_EQ(seenLate, std::vector<std::string>{"FIRST"});

    // After cancelling, nothing more arrives.
    subscription.cancel();
    // A read by a third instance: the cancelled listener gets nothing, while the reader's late
    // listener gets this second record, taking seenLate to two.
    WmiWin32 third(fake.runtime());
    read(third);
    loop.drain();
    EXPECT_EQ(seenByOther.size(), 1u);
    EXPECT_EQ(seenLate.size(), 2u);
}

}  // namespace
}  // namespace pelora::sysinfo
