/*
 * Tests COM start-up, the WMI connection and query running against FakeWbem, which records each
 * call with its arguments as text and counts the live objects of each kind. ComInitialization is
 * checked for which start-up results it tolerates, which it raises as ComError, and when it
 * repeats or undoes its calls. createLocator and connectWMI must issue create, connect and proxy
 * blanket in order and keep nothing on failure. RunQueryTest connects once through those same
 * helpers and then checks runQuery: one object per Next, each object released before the next is
 * requested, and a failed query treated as an empty result.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sysinfo/com_error.h"
#include "sysinfo/com_initialization.h"
#include "sysinfo/fake_wbem.h"
#include "sysinfo/wmi_query.h"

namespace pelora::sysinfo {
namespace {

using namespace wbem;
using ::testing::ElementsAre;
using testing::FakeWbem;

// Release calls are dropped so that the expected sequences do not depend on when references are
// let go; release order is checked separately by reading fake.calls() directly.
std::vector<std::string> callTexts(const FakeWbem& fake) {
    std::vector<std::string> texts;
    for (const auto& call : fake.calls())
        if (call.name != "Release") texts.push_back(call.text());
    return texts;
}

// Each case sets the fake's two start-up results and expects the calls made and whether a ComError
// is raised. S_FALSE and a too-late security call are tolerated; a changed apartment mode stops
// before the security call.
TEST(ComInitialization, FollowsTheInitialisationResults) {
    struct Case {
        const char* name;
        HRESULT init;
        HRESULT security;
        std::optional<HRESULT> raised;
        std::vector<std::string> calls;
    };
    const std::string initCall = "CoInitializeEx(null, 2)";
    const std::string securityCall = "CoInitializeSecurity(null, -1, null, null, 0, 3, null, 0, null)";
    const Case cases[] = {
        {"success", kSOk, kSOk, std::nullopt, {initCall, securityCall}},
        {"already initialised on the thread", kSFalse, kSOk, std::nullopt, {initCall, securityCall}},
        {"security set earlier", kSOk, kRpcETooLate, std::nullopt, {initCall, securityCall}},
        {"other apartment kind", kRpcEChangedMode, kSOk, kRpcEChangedMode, {initCall}},
        {"security fails", kSOk, kEOutOfMemory, kEOutOfMemory, {initCall, securityCall}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWbem fake;
        fake.runtime().initResult = c.init;
        fake.runtime().securityResult = c.security;
        ComInitialization com;
        if (c.raised) {
            try {
                com.initialize(fake.runtime());
                ADD_FAILURE() << "no error raised";
            } catch (const ComError& e) {
                EXPECT_EQ(e.hresult(), *c.raised);
            }
        } else {
            EXPECT_NO_THROW(com.initialize(fake.runtime()));
        }
        EXPECT_EQ(callTexts(fake), c.calls);
        // The result is the security call's when both calls ran and the init call's otherwise:
        // "other apartment kind" makes one call and keeps kRpcEChangedMode, while "security set
        // earlier" makes two and keeps kRpcETooLate.
        EXPECT_EQ(com.result(), c.calls.size() == 2 ? c.security : c.init);

        // Once usable, a second initialisation makes no call; after a failure
        // it tries again.
        fake.clearCalls();
        // Both results are reset to success so that the retry after a raised error goes through
        // and makes exactly two calls.
        fake.runtime().initResult = kSOk;
        fake.runtime().securityResult = kSOk;
        com.initialize(fake.runtime());
        EXPECT_EQ(fake.calls().size(), c.raised ? 2u : 0u);
    }
}

// After uninitialize, com.result() tests false and the next initialize makes both start-up calls
// again, as if it had never run.
TEST(ComInitialization, UninitializeLeavesWhatWasEnteredAndStartsAgain) {
    FakeWbem fake;
    ComInitialization com;
    com.initialize(fake.runtime());
    com.uninitialize(fake.runtime());
    EXPECT_FALSE(com.result());
    com.initialize(fake.runtime());
    EXPECT_THAT(fake.callNames(), ElementsAre("CoInitializeEx", "CoInitializeSecurity", "CoUninitialize",
                                              "CoInitializeEx", "CoInitializeSecurity"));

    // A failed CoInitializeEx owes no CoUninitialize.
    FakeWbem refused;
    refused.runtime().initResult = kRpcEChangedMode;
    ComInitialization other;
    EXPECT_THROW(other.initialize(refused.runtime()), ComError);
    other.uninitialize(refused.runtime());
    EXPECT_THAT(refused.callNames(), ElementsAre("CoInitializeEx"));
}

// The expected texts are the fake's record of the arguments each call received, in order: locator
// creation, a connection to ROOT\CIMV2 with no credentials, then the blanket set on the Services
// proxy.
TEST(ConnectWmi, ConnectsToCimv2WithTheCallSecurityBlanket) {
    FakeWbem fake;
    auto locator = createLocator(fake.runtime());
    ComPtr<Services> services;
    EXPECT_EQ(connectWMI(fake.runtime(), *locator.get(), services), kSOk);
    EXPECT_TRUE(services);
    EXPECT_THAT(callTexts(fake),
                ElementsAre("CoCreateInstance({4590f811-1d3a-11d0-891f-00aa004b2e24}, null, 23, "
                            "{dc12a687-737f-11cf-884d-00aa004b2e24})",
                            "ConnectServer(ROOT\\CIMV2, null, null, null, 0, null, null)",
                            "CoSetProxyBlanket(Services, 10, 0, null, 3, 3, null, 0)"));
}

// Each failing step raises a ComError carrying that step's code; createLocator fails first, then
// ConnectServer, then the proxy blanket.
TEST(ConnectWmi, FailuresRaiseTheirCodeAndKeepNothing) {
    FakeWbem fake;
    fake.runtime().createLocatorResult = kRegdbEClassNotReg;
    try {
        createLocator(fake.runtime());
        ADD_FAILURE() << "no error raised";
    } catch (const ComError& e) {
        EXPECT_EQ(e.hresult(), kRegdbEClassNotReg);
    }

    fake.runtime().createLocatorResult = kSOk;
    fake.connectResult() = kWbemEFailed;
    auto locator = createLocator(fake.runtime());
    ComPtr<Services> services;
    EXPECT_THROW(connectWMI(fake.runtime(), *locator.get(), services), ComError);

    fake.connectResult() = kSOk;
    fake.runtime().proxyBlanketResult = kEInvalidArg;
    try {
        connectWMI(fake.runtime(), *locator.get(), services);
        ADD_FAILURE() << "no error raised";
    } catch (const ComError& e) {
        EXPECT_EQ(e.hresult(), kEInvalidArg);
    }
    // A blanket failure comes after the connection has been made, yet services stays empty and the
    // fake reports no live Services object, so the connection was released.
    EXPECT_FALSE(services);
    EXPECT_EQ(fake.liveObjects("Services"), 0);
}

// The constructor connects through the real helpers and then clears the log, so each test sees
// only the calls of its own query.
class RunQueryTest : public ::testing::Test {
protected:
    RunQueryTest() {
        auto locator = createLocator(fake.runtime());
        connectWMI(fake.runtime(), *locator.get(), services);
        fake.clearCalls();
    }
    std::vector<std::string> namesOf(std::u16string_view query) {
        std::vector<std::string> names;
        ran = runQuery(*services.get(), query, [&](ClassObject& object) {
            auto value = readStringProperty(object, u"Name");
            names.push_back(value ? std::string(value->begin(), value->end()) : "<none>");
        });
        return names;
    }
    FakeWbem fake;
    ComPtr<Services> services;
    bool ran = false;
};

TEST_F(RunQueryTest, BuildsTheWqlText) {
    // The condition follows WHERE verbatim; with no condition the WHERE clause is left out
    // entirely.
    EXPECT_EQ(wqlQueryText("Win32_LogicalDisk", "DriveType=3"), u"SELECT * FROM Win32_LogicalDisk WHERE DriveType=3");
    EXPECT_EQ(wqlQueryText("Win32_Bios", std::nullopt), u"SELECT * FROM Win32_Bios");
}

// With no instances, a single Next that returns nothing ends the loop. runQuery still reports that
// it ran, and the enumerator must be released.
TEST_F(RunQueryTest, NoMatchReadsNothingAndReleasesTheEnumerator) {
    EXPECT_TRUE(namesOf(u"SELECT * FROM Win32_Processor").empty());
    EXPECT_TRUE(ran);
    EXPECT_THAT(callTexts(fake), ElementsAre("ExecQuery(WQL, SELECT * FROM Win32_Processor, 48, null)",
                                             "Next(-1, 1)"));
    EXPECT_EQ(fake.liveObjects("Enumerator"), 0);
}

// A failed ExecQuery is not raised: runQuery reports false, no Next is made, and no names are
// read.
TEST_F(RunQueryTest, FailedQueryIsNoError) {
    fake.queryResult(u"SELECT * FROM Win32_Processor", kWbemEInvalidClass);
    EXPECT_TRUE(namesOf(u"SELECT * FROM Win32_Processor").empty());
    EXPECT_FALSE(ran);
    EXPECT_THAT(fake.callNames(), ElementsAre("ExecQuery"));
}

// A failed Get, a null value and a non-string value each read as none, and the order of the
// instances is kept.
TEST_F(RunQueryTest, ObjectsWithoutAStringValueGiveNone) {
    fake.addInstance(u"Win32_Processor", {{u"Name", Variant::string(u"A")}});
    fake.addInstance(u"Win32_Processor", {{u"Name", Variant::string(u"B")}}).failGet(u"Name", kWbemENotFound);
    fake.addInstance(u"Win32_Processor", {{u"Name", Variant::null()}});
    fake.addInstance(u"Win32_Processor", {{u"Name", Variant::other()}});
    fake.addInstance(u"Win32_Processor", {{u"Name", Variant::string(u"E")}});
    EXPECT_THAT(namesOf(u"SELECT * FROM Win32_Processor"),
                ElementsAre("A", "<none>", "<none>", "<none>", "E"));
    // Each object was released before the next was asked for.
    const auto calls = fake.calls();
    // live counts Gets against releases of instances. With one Get per instance, each Next must
    // find the count at 0, for example Next, Get (1), Release of Instance:... (0), Next.
    int live = 0;
    for (const auto& call : calls) {
        if (call.name == "Next") {
            EXPECT_EQ(live, 0);
        }
        if (call.name == "Get") ++live;
        if (call.name == "Release" && call.object.starts_with("Instance:")) --live;
    }
    EXPECT_EQ(fake.liveObjects("Instance"), 0);
    EXPECT_EQ(fake.liveObjects("Enumerator"), 0);
}

}  // namespace
}  // namespace pelora::sysinfo
