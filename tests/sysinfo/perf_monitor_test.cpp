/*
 * Tests WmiWin32's performance monitor against a FakeWbem machine on a virtual-clock RunLoop.
 * startPerfMonitor sets up COM, a WMI connection and a refresher with its counter rows, then
 * samples once per period. Each sample is cached and published on a class-wide stream, which the
 * fixture listens to while advancing the loop to move time. The tests cover the exact setup
 * sequence, fallbacks for unreadable rows, and stopping, restarting and period changes within a
 * running loop. They also cover cleanup after failed setups and the per-instance change stream.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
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
using testing::FakeInstance;
using testing::FakeWbem;
using ::testing::ElementsAre;

// The memory and processor counters are read as whole classes; the disk and total processor
// counters are read through the object paths of their "_Total" instances.
const std::u16string kMemoryClass = u"Win32_PerfFormattedData_PerfOS_Memory";
const std::u16string kDiskPath = u"Win32_PerfFormattedData_PerfDisk_LogicalDisk.Name=\"_Total\"";
const std::u16string kProcessorPath = u"Win32_PerfFormattedData_PerfOS_Processor.Name=\"_Total\"";
const std::u16string kProcessorClass = u"Win32_PerfFormattedData_PerfOS_Processor";

class PerfMonitorTest : public ::testing::Test {
protected:
    PerfMonitorTest() {
        core::setMainLoop(&loop);
        // Subscribes to the class-wide stream, so samples collects what any WmiWin32 publishes.
        // The destructor cancels this subscription first.
        published = WmiWin32::_wmiWin32PerfDataChangeListener().stream().listen(
            [this](const core::ValueWrapper<WmiWin32PerfData>& event) { samples.push_back(*event.value); });
        // Every test begins with eight processors plus "_Total".
        scriptCounters(8);
    }
    ~PerfMonitorTest() override {
        published.cancel();
        // Let a loop that is still alive end, so that nothing outlives the fake.
        if (wmi) wmi->stopPerfMonitor();
        wmi.reset();
        // 70000 s is more than the largest period, 65535 s. Any loop still waiting therefore
        // reaches the end of its wait and stops before the main loop is cleared.
        loop.advance(70000s);
        core::setMainLoop(nullptr);
    }

    // A machine with `processors` logical processors.
    void scriptCounters(int processors) {
        // Assigning replaces the rows, so this can be called again mid-test to reset the counters.
        fake.enumInstances(kMemoryClass) = {FakeInstance().setDword(u"AvailableMBytes", 8000)};
        fake.pathObject(kDiskPath).setDword(u"PercentFreeSpace", 42).setDword(u"FreeMegabytes", 250000);
        fake.pathObject(kProcessorPath).setDword(u"PercentProcessorTime", 12).setDword(u"PercentIdleTime", 88);
        auto& cpus = fake.enumInstances(kProcessorClass);
        // Cleared so that a second call sets the processor count anew. Names are one character,
        // "0" to "7" for eight. Idle times are 80 + i, followed by the "_Total" row with 88.
        cpus.clear();
        for (int i = 0; i < processors; ++i)
            cpus.push_back(FakeInstance()
                               .set(u"Name", Variant::string(std::u16string(1, char16_t(u'0' + i))))
                               .setDword(u"PercentIdleTime", 80 + i));
        cpus.push_back(FakeInstance().set(u"Name", Variant::string(u"_Total")).setDword(u"PercentIdleTime", 88));
    }

    core::Future<core::Done> start(std::int64_t seconds = 1) {
        // The loop is drained before returning, so a setup that finishes within the drain has
        // already completed the future.
        auto future = wmi->startPerfMonitor(seconds);
        loop.drain();
        return future;
    }
    // Returns the HRESULT of a ComError held by the future, or kSOk if it completed normally; any
    // other exception propagates and fails the test.
    static HRESULT errorOf(const core::Future<core::Done>& future) {
        EXPECT_TRUE(future.isDone());
        try {
            future.get();
        } catch (const ComError& e) {
            return e.hresult();
        }
        return kSOk;
    }
    // Each setup adds two enums, memory and processors, so one setup counts 2.
    std::size_t setUpCount() const { return fake.callsTo("AddEnum").size(); }

    core::RunLoop loop{core::RunLoop::Clock::Virtual};
    FakeWbem fake;
    // Built after fake, whose runtime it uses, because members are initialized in declaration
    // order.
    std::unique_ptr<WmiWin32> wmi = std::make_unique<WmiWin32>(fake.runtime());
    std::vector<WmiWin32PerfData> samples;
    core::Subscription published;
};

TEST_F(PerfMonitorTest, SetsUpTheRefresherAndSamplesOncePerPeriod) {
    EXPECT_EQ(errorOf(start()), kSOk);
    EXPECT_TRUE(wmi->isPerfMonitorRunning());
    std::vector<std::string> setUp;
    for (const auto& call : fake.calls())
        if (call.name != "Release") setUp.push_back(call.text());
    // Each added path is followed by this QueryInterface; the disk path and the processor path are
    // each added twice.
    const std::string access = "QueryInterface({49353c9a-516b-11d1-aea6-00c04fb68820})";
    EXPECT_THAT(
        setUp,
        ElementsAre("CoInitializeEx(null, 2)", "CoInitializeSecurity(null, -1, null, null, 0, 3, null, 0, null)",
                    "CoCreateInstance({4590f811-1d3a-11d0-891f-00aa004b2e24}, null, 23, "
                    "{dc12a687-737f-11cf-884d-00aa004b2e24})",
                    "ConnectServer(ROOT\\CIMV2, null, null, null, 0, null, null)",
                    "CoSetProxyBlanket(Services, 10, 0, null, 3, 3, null, 0)",
                    "CoCreateInstance({c71566f2-561e-11d1-ad87-00c04fd8fdff}, null, 23, "
                    "{49353c99-516b-11d1-aea6-00c04fb68820})",
                    "QueryInterface({49353c92-516b-11d1-aea6-00c04fb68820})",
                    "AddEnum(Services, Win32_PerfFormattedData_PerfOS_Memory, 0, null)",
                    "AddObjectByPath(Services, Win32_PerfFormattedData_PerfDisk_LogicalDisk.Name=\"_Total\", 0, null)",
                    access,
                    "AddObjectByPath(Services, Win32_PerfFormattedData_PerfDisk_LogicalDisk.Name=\"_Total\", 0, null)",
                    access,
                    "AddObjectByPath(Services, Win32_PerfFormattedData_PerfOS_Processor.Name=\"_Total\", 0, null)",
                    access,
                    "AddObjectByPath(Services, Win32_PerfFormattedData_PerfOS_Processor.Name=\"_Total\", 0, null)",
                    access, "AddEnum(Services, Win32_PerfFormattedData_PerfOS_Processor, 0, null)"));

    // The first sample comes one period after the start.
    loop.advance(999ms);
    EXPECT_TRUE(samples.empty());
    // The first sample arrives at exactly 1000 ms, one period after the start.
    loop.advance(1ms);
    ASSERT_EQ(samples.size(), 1u);
    const auto& sample = samples[0];
    EXPECT_EQ(sample.memoryAvailableMBytes, 8000);
    EXPECT_EQ(sample.logicalDiskTotalPercentFreeSpace, 42);
    EXPECT_EQ(sample.logicalDiskTotalFreeMegabytes, 250000);
    EXPECT_EQ(sample.processorPercentProcessorTime, 12);
    EXPECT_EQ(sample.processorPercentIdleTime, 88);
    // 8 logical processors: 9 pairs, in enumeration order, "_Total" included.
    EXPECT_EQ(sample.processorPercentIdleTimeList,
              (NamedCounters{{"0", 80}, {"1", 81}, {"2", 82}, {"3", 83}, {"4", 84}, {"5", 85}, {"6", 86},
                             {"7", 87}, {"_Total", 88}}));
    // The sample is cached on the instance as well as published.
    EXPECT_EQ(wmi->wmiWin32PerfData(), sample);
    EXPECT_EQ(fake.liveObjects("EnumObject"), 0);  // released by the end of the sample

    fake.pathObject(kDiskPath).setDword(u"FreeMegabytes", 249000);
    // Three more periods give samples at 2000, 3000 and 4000 ms, and the last one sees
    // FreeMegabytes 249000. There is one refresh per sample, four in all, and setUpCount stays 2,
    // so sampling never repeats the setup.
    loop.advance(3000ms);
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_EQ(samples[3].logicalDiskTotalFreeMegabytes, 249000);
    EXPECT_EQ(fake.refreshCount(), 4);
    EXPECT_EQ(setUpCount(), 2u);
}

TEST_F(PerfMonitorTest, UnreadableRowsFallBack) {
    // First sample: row 4 and row 6 have nothing to repeat, row 1 gives 0.
    fake.pathObject(kProcessorPath).failHandle(u"PercentProcessorTime", kWbemENotFound);
    // One failed GetObjects for the processor enum leaves the list empty, since there is no
    // earlier sample. With the memory rows cleared, the memory counter is 0.
    fake.getObjectsResult(kProcessorClass).queue({kWbemEFailed});
    fake.enumInstances(kMemoryClass).clear();
    start();
    loop.advance(1s);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].memoryAvailableMBytes, 0);
    EXPECT_EQ(samples[0].processorPercentProcessorTime, 0);
    EXPECT_TRUE(samples[0].processorPercentIdleTimeList.empty());
    EXPECT_EQ(samples[0].processorPercentIdleTime, 88);

    // Everything readable.
    fake.pathObject(kProcessorPath).handleFailures.clear();
    // Failures are cleared and the counters reset to two processors, so the list holds "0", "1"
    // and "_Total".
    scriptCounters(2);
    loop.advance(1s);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[1].processorPercentProcessorTime, 12);
    EXPECT_EQ(samples[1].processorPercentIdleTimeList.size(), 3u);

    // Rows 4 and 6 unreadable repeat the previous sample; rows 1, 2 and 5 give 0.
    fake.pathObject(kProcessorPath).failRead(u"PercentProcessorTime", kWbemEFailed);
    // Scripted long after setup, this handle failure still turns the next sample's
    // processorPercentIdleTime into 0.
    fake.pathObject(kProcessorPath).failHandle(u"PercentIdleTime", kWbemEFailed);
    fake.pathObject(kDiskPath).failRead(u"PercentFreeSpace", kWbemEFailed);
    fake.getObjectsResult(kProcessorClass).queue({kSOk});  // "enough room" for none: no count learnt
    fake.getObjectsResult(kMemoryClass).queue({kWbemEFailed});
    loop.advance(1s);
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[2].processorPercentProcessorTime, 12);
    EXPECT_EQ(samples[2].processorPercentIdleTimeList, samples[1].processorPercentIdleTimeList);
    EXPECT_EQ(samples[2].memoryAvailableMBytes, 0);
    EXPECT_EQ(samples[2].logicalDiskTotalPercentFreeSpace, 0);
    EXPECT_EQ(samples[2].processorPercentIdleTime, 0);
    // FreeMegabytes is read on the same disk path as the failing PercentFreeSpace, yet it still
    // comes through as 250000.
    EXPECT_EQ(samples[2].logicalDiskTotalFreeMegabytes, 250000);
}

// Rows 1 and 3 have a null or non-string name, and row 2 fails its idle-time read. All three are
// dropped from the list, and the objects for every row are still released.
TEST_F(PerfMonitorTest, ProcessorsWithoutANameOrReadingAreLeftOutAndTheLoopGoesOn) {
    auto& cpus = fake.enumInstances(kProcessorClass);
    cpus[1].set(u"Name", Variant::null());
    cpus[2].failRead(u"PercentIdleTime", kWbemEFailed);
    cpus[3].set(u"Name", Variant::other());
    start();
    // Two periods give two samples, so a bad row does not end the loop.
    loop.advance(2s);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[1].processorPercentIdleTimeList,
              (NamedCounters{{"0", 80}, {"4", 84}, {"5", 85}, {"6", 86}, {"7", 87}, {"_Total", 88}}));
    EXPECT_EQ(fake.liveObjects("EnumObject"), 0);
}

TEST_F(PerfMonitorTest, StopEndsTheLoopAtItsNextWaitAndTidiesUp) {
    // The stop below comes at t = 1000 ms, right after the first sample.
    start();
    loop.advance(1s);
    fake.clearCalls();
    auto stopped = wmi->stopPerfMonitor();
    // The running flag drops at once, before the loop has ended.
    EXPECT_FALSE(wmi->isPerfMonitorRunning());
    loop.advance(199ms);
    EXPECT_FALSE(stopped.isDone());
    // The stop future completes 200 ms after the stop, but the loop keeps its objects until its
    // wait ends at 2000 ms.
    loop.advance(1ms);
    EXPECT_TRUE(stopped.isDone());
    EXPECT_GT(fake.liveObjects(), 0);  // the loop still waits

    // At t = 2000 the wait ends, and the loop takes no sample. It releases its rows in the order
    // they were added, then the refresher, services and locator, and finally leaves COM.
    // CoUninitialize has an empty object name, hence the trailing space.
    loop.advance(800ms);
    EXPECT_EQ(samples.size(), 1u);
    EXPECT_EQ(fake.liveObjects(), 0);
    EXPECT_FALSE(wmi->comInitResult());
    std::vector<std::string> released;
    for (const auto& call : fake.calls()) released.push_back(call.name + " " + call.object);
    EXPECT_THAT(released, ElementsAre("Release HiPerfEnum:Win32_PerfFormattedData_PerfOS_Memory",
                                      "Release Path:Win32_PerfFormattedData_PerfDisk_LogicalDisk.Name=\"_Total\"",
                                      "Release Path:Win32_PerfFormattedData_PerfDisk_LogicalDisk.Name=\"_Total\"",
                                      "Release Path:Win32_PerfFormattedData_PerfOS_Processor.Name=\"_Total\"",
                                      "Release Path:Win32_PerfFormattedData_PerfOS_Processor.Name=\"_Total\"",
                                      "Release HiPerfEnum:Win32_PerfFormattedData_PerfOS_Processor",
                                      "Release Refresher", "Release Services", "Release Locator",
                                      "CoUninitialize "));

    // The cached sample stays; the next start sets up afresh.
    EXPECT_EQ(wmi->wmiWin32PerfData(), samples[0]);
    start();
    // Calls were cleared at t = 1000, so this CoInitializeEx and both AddEnum calls come from a
    // fresh setup.
    EXPECT_EQ(fake.callsTo("CoInitializeEx").size(), 1u);
    EXPECT_EQ(setUpCount(), 2u);
}

TEST_F(PerfMonitorTest, StopAndStartWithinOnePeriodKeepsTheOneLoop) {
    // The stop completes at t = 1500, inside the wait that began at 1000, and the start that
    // follows reuses that loop.
    start();
    loop.advance(1300ms);  // one sample, 300 ms into the next wait
    auto stopped = wmi->stopPerfMonitor();
    loop.advance(200ms);
    ASSERT_TRUE(stopped.isDone());
    EXPECT_EQ(errorOf(start()), kSOk);
    EXPECT_TRUE(wmi->isPerfMonitorRunning());
    // There is no second setup, and the whole test records a single CoInitializeEx.
    EXPECT_EQ(setUpCount(), 2u);

    // The loop keeps its original schedule: the second sample at 2000, then 3000, 4000 and 5000,
    // five in all.
    loop.advance(500ms);  // t = 2000
    EXPECT_EQ(samples.size(), 2u);
    loop.advance(3s);
    EXPECT_EQ(samples.size(), 5u);
    EXPECT_EQ(setUpCount(), 2u);
    EXPECT_EQ(fake.callsTo("CoInitializeEx").size(), 1u);
}

TEST_F(PerfMonitorTest, PeriodChangesTakeEffectAtTheNextWait) {
    // Out-of-range periods are clamped: 0 becomes 1 and 70000 becomes 65535.
    wmi->setIntervalSeconds(0);
    EXPECT_EQ(wmi->intervalSeconds(), 1);
    wmi->setIntervalSeconds(70000);
    EXPECT_EQ(wmi->intervalSeconds(), 65535);
    wmi->setIntervalSeconds(1);

    start();
    loop.advance(500ms);
    // The wait from 0 to 1000 began with 1 s, so the first sample still comes at 1000. The next
    // wait uses 3 s and ends at 4000.
    wmi->setIntervalSeconds(3);
    loop.advance(500ms);  // the running wait keeps its period
    EXPECT_EQ(samples.size(), 1u);
    loop.advance(2999ms);
    EXPECT_EQ(samples.size(), 1u);
    loop.advance(1ms);  // t = 4000
    EXPECT_EQ(samples.size(), 2u);

    // A start with another period while running stops and revives the same
    // loop, which uses the new period from its next wait on.
    auto restarted = start(2);  // t = 4000, in the wait that ends at 7000
    // The restart is not immediate: running reads false until 200 ms later, when the future
    // completes with kSOk and the new period is in place.
    EXPECT_FALSE(wmi->isPerfMonitorRunning());
    loop.advance(200ms);
    EXPECT_EQ(errorOf(restarted), kSOk);
    EXPECT_TRUE(wmi->isPerfMonitorRunning());
    EXPECT_EQ(wmi->intervalSeconds(), 2);
    // The current wait keeps its 3 s, so the third sample comes at 7000; the wait after it uses 2
    // s.
    loop.advance(2800ms);  // t = 7000
    EXPECT_EQ(samples.size(), 3u);
    loop.advance(2s);  // t = 9000
    EXPECT_EQ(samples.size(), 4u);
    EXPECT_EQ(setUpCount(), 2u);

    // The same period again while running changes nothing.
    fake.clearCalls();
    EXPECT_EQ(errorOf(start(2)), kSOk);
    // Starting with the same period while running sends no call to FakeWbem at all.
    EXPECT_TRUE(fake.calls().empty());
}

// Each case fails a setup step other than adding a row. The error reaches the start's future and
// every object obtained is released, yet isPerfMonitorRunning stays true.
TEST_F(PerfMonitorTest, SetUpFailuresBeforeTheRowsKeepTheMarkAndReleaseWhatWasObtained) {
    struct Case {
        const char* name;
        void (*script)(FakeWbem&);
        HRESULT expected;
    };
    const Case cases[] = {
        {"apartment", [](FakeWbem& f) { f.runtime().initResult = kRpcEChangedMode; }, kRpcEChangedMode},
        {"connection", [](FakeWbem& f) { f.connectResult() = kWbemEFailed; }, kWbemEFailed},
        {"refresher class", [](FakeWbem& f) { f.runtime().createRefresherResult = kRegdbEClassNotReg; },
         kRegdbEClassNotReg},
        {"configuration interface",
         [](FakeWbem& f) { f.queryInterfaceResult(kIidWbemConfigureRefresher) = kENoInterface; }, kENoInterface},
        {"object access", [](FakeWbem& f) { f.queryInterfaceResult(kIidWbemObjectAccess) = kEFail; }, kEFail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWbem failing;
        WmiWin32 monitor(failing.runtime());
        c.script(failing);
        auto started = monitor.startPerfMonitor(1);
        loop.drain();
        EXPECT_EQ(errorOf(started), c.expected);
        EXPECT_EQ(failing.liveObjects(), 0);
        EXPECT_TRUE(monitor.isPerfMonitorRunning());

        // Starts do nothing until a stop; then the next start tries again.
        failing.clearCalls();
        // While that flag stays set, a start makes no call, even after 5 s.
        monitor.startPerfMonitor(1);
        loop.advance(5s);
        EXPECT_TRUE(failing.calls().empty());
        monitor.stopPerfMonitor();
        EXPECT_FALSE(monitor.isPerfMonitorRunning());
        // After a stop, the next start goes through setup again.
        monitor.startPerfMonitor(1);
        loop.drain();
        EXPECT_FALSE(failing.calls().empty());
        // The case is stopped and given time, so any loop it started ends before its FakeWbem is
        // destroyed.
        monitor.stopPerfMonitor();
        loop.advance(2s);
    }
}

// Here adding a row fails after COM was entered. Unlike the failures above, this clears the
// running flag and leaves COM, ending with CoUninitialize, so the next start begins afresh with
// CoInitializeEx.
TEST_F(PerfMonitorTest, FailureToAddARowTidiesUpSoThatTheMonitorCanStartAgain) {
    struct Case {
        const char* name;
        void (*script)(FakeWbem&);
        HRESULT expected;
    };
    const Case cases[] = {
        {"enum", [](FakeWbem& f) { f.addEnumResult(kProcessorClass, kWbemEInvalidClass); }, kWbemEInvalidClass},
        {"path", [](FakeWbem& f) { f.addObjectResult(kDiskPath, kWbemENotFound); }, kWbemENotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWbem failing;
        WmiWin32 monitor(failing.runtime());
        c.script(failing);
        auto started = monitor.startPerfMonitor(1);
        loop.drain();
        EXPECT_EQ(errorOf(started), c.expected);
        EXPECT_FALSE(monitor.isPerfMonitorRunning());
        EXPECT_FALSE(monitor.comInitResult());
        EXPECT_EQ(failing.liveObjects(), 0);
        EXPECT_EQ(failing.callNames().back(), "CoUninitialize");

        failing.clearCalls();
        monitor.startPerfMonitor(1);
        loop.drain();
        EXPECT_EQ(failing.callNames().front(), "CoInitializeEx");
    }
}

TEST_F(PerfMonitorTest, StreamStartsTheMonitorAndGivesNewListenersTheLatestSampleFirst) {
    std::vector<std::optional<WmiWin32PerfData>> first;
    auto subscription = wmi->wmiWin32PerfDataChanges().listen(
        [&](const std::optional<WmiWin32PerfData>& sample) { first.push_back(sample); });
    // Listening starts the monitor. The first sample still waits a full period, so two samples
    // arrive after 2 s.
    loop.drain();
    EXPECT_TRUE(wmi->isPerfMonitorRunning());
    EXPECT_TRUE(first.empty());
    loop.advance(2s);
    EXPECT_EQ(first.size(), 2u);

    // Changed before the late listener joins, but no sample is taken in between, so what that
    // listener receives first equals the last sample already seen.
    fake.pathObject(kDiskPath).setDword(u"PercentFreeSpace", 41);
    std::vector<std::optional<WmiWin32PerfData>> second;
    auto late = wmi->wmiWin32PerfDataChanges().listen(
        [&](const std::optional<WmiWin32PerfData>& sample) { second.push_back(sample); });
    loop.drain();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], first.back());
    EXPECT_EQ(setUpCount(), 2u);  // one loop for both listeners

    // Cancelling does not stop the monitor.
    subscription.cancel();
    late.cancel();
    // With both listeners gone, the monitor still samples: the third sample, at t = 3000, carries
    // the new 41.
    loop.advance(1s);
    EXPECT_TRUE(wmi->isPerfMonitorRunning());
    EXPECT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples.back().logicalDiskTotalPercentFreeSpace, 41);
}

TEST_F(PerfMonitorTest, StreamSwallowsAFailedStart) {
    // A failing refresher creation makes the start fail, yet the listener gets neither a value nor
    // an error.
    fake.runtime().createRefresherResult = kRegdbEClassNotReg;
    std::vector<std::optional<WmiWin32PerfData>> seen;
    bool errored = false;
    auto subscription = wmi->wmiWin32PerfDataChanges().listen(
        [&](const std::optional<WmiWin32PerfData>& sample) { seen.push_back(sample); },
        [&](std::exception_ptr) { errored = true; });
    loop.advance(3s);
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(errored);
}

TEST_F(PerfMonitorTest, AReplacedObjectStillEndsItsStoppingLoop) {
    start();
    loop.advance(1s);
    wmi->stopPerfMonitor();
    // The WmiWin32 is stopped and destroyed at t = 1000. Its loop still ends at 2000, releasing
    // every object and calling CoUninitialize once, without taking another sample.
    wmi.reset();
    loop.advance(1s);
    EXPECT_EQ(fake.liveObjects(), 0);
    EXPECT_EQ(fake.callsTo("CoUninitialize").size(), 1u);
    EXPECT_EQ(samples.size(), 1u);
}

}  // namespace
}  // namespace pelora::sysinfo
