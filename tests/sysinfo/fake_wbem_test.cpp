// The scripted WMI that the algorithm tests rely on: it must filter, script
// and count the way its header promises, or those tests prove nothing.

#include "sysinfo/fake_wbem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sysinfo/wbem_test_support.h"

namespace pelora::sysinfo::wbem::testing {
namespace {

using ::testing::ElementsAre;

// Both adapters store their flags as the strings "TRUE" and "FALSE", and the WHERE clause compares
// them with true, so only the Wi-Fi row, with both flags TRUE, passes the filter.
TEST(FakeWbem, QueriesFilterScriptAndRecordTheirCalls) {
    FakeWbem fake;
    fake.addInstance(u"Win32_NetworkAdapter", {{u"Name", Variant::string(u"Ethernet")},
                                               {u"PhysicalAdapter", Variant::string(u"TRUE")},
                                               {u"NetEnabled", Variant::string(u"FALSE")}});
    // failGet acts on this row alone: only its Caption read fails with kWbemEFailed.
    fake.addInstance(u"Win32_NetworkAdapter", {{u"Name", Variant::string(u"Wi-Fi")},
                                               {u"PhysicalAdapter", Variant::string(u"TRUE")},
                                               {u"NetEnabled", Variant::string(u"TRUE")}})
        .failGet(u"Caption", kWbemEFailed);
    // The Bios query fails by its exact WQL text; no Bios instance is added at all.
    fake.queryResult(u"SELECT * FROM Win32_Bios", kWbemEInvalidQuery);
    {
        // The Connection lives in this block so that every object it obtained is released before
        // liveObjects is checked below.
        Connection wmi(fake.runtime());
        EXPECT_THAT(queryValues(*wmi.ns,
                                u"SELECT * FROM Win32_NetworkAdapter WHERE PhysicalAdapter=true "
                                u"AND NetEnabled=true",
                                u"Name"),
                    ElementsAre("Wi-Fi"));
        // Rows come back in the order they were added, and neither gives a Caption. The codes
        // differ: the first row has no Caption property at all, while the second fails with the
        // scripted kWbemEFailed.
        EXPECT_THAT(queryValues(*wmi.ns, u"SELECT * FROM Win32_NetworkAdapter", u"Caption"),
                    ElementsAre("<failed 0x80041002>", "<failed 0x80041001>"));
        // hr starts at kSOk, so the check below shows that the out-parameter was written with the
        // scripted failure; the failed query yields no values.
        HRESULT hr = kSOk;
        EXPECT_TRUE(
            queryValues(*wmi.ns, u"SELECT * FROM Win32_Bios", u"SerialNumber", &hr).empty());
        EXPECT_EQ(hr, kWbemEInvalidQuery);
    }
    // Zero means every object handed out through the runtime was released by the time the
    // Connection went away.
    EXPECT_EQ(fake.liveObjects(), 0);
    const auto exec = fake.callsTo("ExecQuery");
    // Three ExecQuery calls, one per queryValues. The failing Bios query is recorded too, last,
    // with its arguments as text.
    ASSERT_EQ(exec.size(), 3u);
    EXPECT_EQ(exec[2].text(), "ExecQuery(WQL, SELECT * FROM Win32_Bios, 48, null)");
    // ConnectServer and CoSetProxyBlanket are recorded while the Connection is set up; their
    // argument texts pin down what Connection passes.
    EXPECT_EQ(fake.callsTo("ConnectServer")[0].text(),
              "ConnectServer(ROOT\\CIMV2, null, null, null, 0, null, null)");
    EXPECT_EQ(fake.callsTo("CoSetProxyBlanket")[0].text(),
              "CoSetProxyBlanket(Services, 10, 0, null, 3, 3, null, 0)");
}

// A queued list of results is used one per call. Once it runs out, the default kSOk comes back, as
// the third CoInitializeSecurity shows. initResult is a single value that CoInitializeEx returns.
TEST(FakeWbem, ScriptedResultsAreUsedInOrderThenTheDefault) {
    FakeWbem fake;
    fake.runtime().securityResult.queue({kSOk, kRpcETooLate});
    fake.runtime().initResult = kRpcEChangedMode;
    Runtime& rt = fake.runtime();
    EXPECT_EQ(rt.CoInitializeEx(nullptr, kCoinitApartmentThreaded), kRpcEChangedMode);
    EXPECT_EQ(rt.CoInitializeSecurity(nullptr, -1, nullptr, nullptr, 0, 3, nullptr, 0, nullptr),
              kSOk);
    EXPECT_EQ(rt.CoInitializeSecurity(nullptr, -1, nullptr, nullptr, 0, 3, nullptr, 0, nullptr),
              kRpcETooLate);
    EXPECT_EQ(rt.CoInitializeSecurity(nullptr, -1, nullptr, nullptr, 0, 3, nullptr, 0, nullptr),
              kSOk);
    // Every call is recorded by name whatever its result, the failing ones included.
    EXPECT_THAT(fake.callNames(), ElementsAre("CoInitializeEx", "CoInitializeSecurity",
                                              "CoInitializeSecurity", "CoInitializeSecurity"));
}

// Objects from AddObjectByPath and AddEnum read the scripted data when they are read, so values
// changed after setup are still seen.
TEST(FakeWbem, RefresherObjectsSeeValuesChangedBetweenSamples) {
    FakeWbem fake;
    const std::u16string total = u"Win32_PerfFormattedData_PerfOS_Processor.Name=\"_Total\"";
    fake.pathObject(total).setDword(u"PercentProcessorTime", 12);
    fake.enumInstances(u"Win32_PerfFormattedData_PerfOS_Processor") = {
        FakeInstance{}.set(u"Name", Variant::string(u"0")).setDword(u"PercentIdleTime", 70),
        FakeInstance{}.set(u"Name", Variant::string(u"_Total")).setDword(u"PercentIdleTime", 70),
    };
    Connection wmi(fake.runtime());
    ComPtr<ConfigureRefresher> configure;
    ASSERT_EQ(
        createInstance(fake.runtime(), kClsidWbemRefresher, kIidWbemConfigureRefresher, configure),
        kSOk);
    ComPtr<ClassObject> object;
    ASSERT_EQ(configure->AddObjectByPath(wmi.ns.get(), total, 0, nullptr, object.put(), nullptr),
              kSOk);
    ComPtr<ObjectAccess> access;
    ASSERT_EQ(queryInterface(object.get(), kIidWbemObjectAccess, access), kSOk);
    ComPtr<HiPerfEnum> processors;
    ASSERT_EQ(configure->AddEnum(wmi.ns.get(), u"Win32_PerfFormattedData_PerfOS_Processor", 0,
                                 nullptr, processors.put(), nullptr),
              kSOk);

    std::int32_t handle = 0;
    std::uint32_t value = 0;
    ASSERT_EQ(access->GetPropertyHandle(u"PercentProcessorTime", nullptr, &handle), kSOk);
    // Changed after the handle was taken: ReadDWORD returns 34, not the 12 scripted at the start.
    fake.pathObject(total).dwords[u"PercentProcessorTime"] = 34;
    EXPECT_EQ(access->ReadDWORD(handle, &value), kSOk);
    EXPECT_EQ(value, 34u);

    std::uint32_t needed = 0;
    // Asking with no room fails with kWbemEBufferTooSmall but still reports the count: 2, the "0"
    // and "_Total" rows.
    EXPECT_EQ(processors->GetObjects(0, 0, nullptr, &needed), kWbemEBufferTooSmall);
    EXPECT_EQ(needed, 2u);
    ObjectAccess* objects[2] = {};
    EXPECT_EQ(processors->GetObjects(0, 2, objects, &needed), kSOk);
    // Each of the two objects handed out counts as live until its own Release.
    EXPECT_EQ(fake.liveObjects("EnumObject"), 2);
    objects[0]->Release();
    objects[1]->Release();
    EXPECT_EQ(fake.liveObjects("EnumObject"), 0);
    // The last Release was on objects[1], whose name ends in #1.
    EXPECT_EQ(fake.callsTo("Release").back().object,
              "EnumObject:Win32_PerfFormattedData_PerfOS_Processor#1");
}

}  // namespace
}  // namespace pelora::sysinfo::wbem::testing
