// The Windows backend over real COM. Under Wine: the initialisation rules,
// the shapes of the inventory answers and the error paths (Wine has no
// NetEnabled property and no high-performance refresher); not Wine's
// placeholder values.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "sysinfo/wbem/windows_com.h"
#include "sysinfo/wbem_test_support.h"

namespace pelora::sysinfo::wbem {
namespace {

using testing::Connection;
using testing::queryValues;
using windows_backend::toVariant;

// Wine's ntdll exports its version; Windows' does not.
bool underWine() {
    // GetModuleHandleW takes no reference on the module, so nothing is freed here; a missing
    // module or a missing export both count as Windows.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Only plain digits pass: "17179869184" is decimal, while "", "-1", " 12" and "8 GB" are not.
bool isDecimal(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Matches the prefix describeGet writes when Get fails, so a failed read is told apart from a
// malformed value.
bool isFailure(const std::string& text) {
    return text.starts_with("<failed ");
}

// Only a BSTR with a non-null pointer becomes String; a null BSTR, an integer and an untouched
// VariantValue all come out as Other, and VT_NULL alone becomes Null.
TEST(WbemWindows, VariantsBecomeStringsOnlyForNonNullBstrs) {
    windows_backend::VariantValue text;
    V_VT(text.get()) = VT_BSTR;
    V_BSTR(text.get()) = ::SysAllocString(L"Orvo");
    EXPECT_EQ(toVariant(text.value()).stringValue(), u"Orvo");

    windows_backend::VariantValue nullBstr;
    V_VT(nullBstr.get()) = VT_BSTR;
    V_BSTR(nullBstr.get()) = nullptr;
    EXPECT_EQ(toVariant(nullBstr.value()).type, Variant::Type::Other);

    windows_backend::VariantValue null;
    V_VT(null.get()) = VT_NULL;
    EXPECT_EQ(toVariant(null.value()).type, Variant::Type::Null);

    windows_backend::VariantValue number;
    V_VT(number.get()) = VT_I4;
    V_I4(number.get()) = 3;
    EXPECT_EQ(toVariant(number.value()).type, Variant::Type::Other);

    windows_backend::VariantValue empty;
    EXPECT_EQ(toVariant(empty.value()).type, Variant::Type::Other);
}

// Each test runs on a thread of its own, so that COM's per-thread state of
// one test does not leak into the next.
template <typename F>
void onFreshThread(F f) {
    // join blocks the test until the body ends; an ASSERT inside the body returns only from the
    // lambda, so the thread still finishes and is joined.
    std::thread(f).join();
}

TEST(WbemWindows, InitialisationFollowsComRules) {
    onFreshThread([] {
        Runtime& rt = platformRuntime();
        // The first call on a fresh thread enters the apartment (S_OK); a repeat in the same mode
        // is counted and answers S_FALSE, while a different mode is refused and is not counted.
        EXPECT_EQ(rt.CoInitializeEx(nullptr, kCoinitApartmentThreaded), kSOk);
        EXPECT_EQ(rt.CoInitializeEx(nullptr, kCoinitApartmentThreaded), kSFalse);
        EXPECT_EQ(rt.CoInitializeEx(nullptr, 0 /* multithreaded */), kRpcEChangedMode);
        const HRESULT first =
            rt.CoInitializeSecurity(nullptr, -1, nullptr, nullptr, kRpcCAuthnLevelDefault,
                                    kRpcCImpLevelImpersonate, nullptr, kEoacNone, nullptr);
        // Security is process-wide, not per thread, so an earlier test in the same process may
        // already have set it and made this first call too late.
        EXPECT_TRUE(first == kSOk || first == kRpcETooLate) << testing::hexResult(first);
        // Windows refuses a second call; Wine accepts it.
        const HRESULT second =
            rt.CoInitializeSecurity(nullptr, -1, nullptr, nullptr, kRpcCAuthnLevelDefault,
                                    kRpcCImpLevelImpersonate, nullptr, kEoacNone, nullptr);
        EXPECT_EQ(second, underWine() ? kSOk : kRpcETooLate) << testing::hexResult(second);
        // Two successful CoInitializeEx calls (S_OK and S_FALSE) owe two CoUninitialize calls; the
        // refused multithreaded call owes none.
        rt.CoUninitialize();
        rt.CoUninitialize();
    });
}

// No CoInitializeEx runs on this fresh thread, so creation must fail and leave the out pointer
// null.
TEST(WbemWindows, CreatingObjectsNeedsInitialisedCom) {
    onFreshThread([] {
        Unknown* object = nullptr;
        EXPECT_EQ(platformRuntime().CoCreateInstance(kClsidWbemLocator, nullptr, kClsctxAll,
                                                     kIidWbemLocator, &object),
                  kCoENotInitialized);
        EXPECT_EQ(object, nullptr);
    });
}

// One Connection does the whole initialise, create, connect and blanket sequence; each later query
// reuses its namespace.
TEST(WbemWindows, InventoryQueriesAnswerWithTheExpectedShapes) {
    onFreshThread([] {
        Connection wmi(platformRuntime());
        // succeeded rather than kSOk, so an S_FALSE from an already initialised thread still
        // passes; the three later steps must answer exactly S_OK.
        ASSERT_TRUE(succeeded(wmi.initResult));
        ASSERT_EQ(wmi.createResult, kSOk);
        ASSERT_EQ(wmi.connectResult, kSOk);
        ASSERT_EQ(wmi.blanketResult, kSOk);

        // Text rows: each instance gives text or a failed Get, never a
        // non-text value.
        struct Row {
            std::u16string_view query;
            std::u16string_view property;
        };
        for (const Row& row : {
                 Row{u"SELECT * FROM Win32_Bios", u"SerialNumber"},
                 Row{u"SELECT * FROM Win32_ComputerSystem", u"Manufacturer"},
                 Row{u"SELECT * FROM Win32_ComputerSystem", u"Model"},
                 Row{u"SELECT * FROM Win32_OperatingSystem", u"Caption"},
                 Row{u"SELECT * FROM Win32_OperatingSystem", u"BuildNumber"},
                 Row{u"SELECT * FROM Win32_OperatingSystem", u"Version"},
                 Row{u"SELECT * FROM Win32_Processor", u"Name"},
             }) {
            HRESULT hr = kEFail;
            // Each query must execute and yield at least one instance; the loop below rejects only
            // "<other>", so "<null>" and "<failed ...>" values pass.
            const auto values = queryValues(*wmi.ns, row.query, row.property, &hr);
            EXPECT_EQ(hr, kSOk) << testing::narrow(row.query);
            EXPECT_FALSE(values.empty()) << testing::narrow(row.query);
            for (const auto& v : values) {
                EXPECT_NE(v, "<other>") << testing::narrow(row.query);
            }
        }
        // 64-bit sizes come as decimal text.
        for (const Row& row : {
                 Row{u"SELECT * FROM Win32_PhysicalMemory", u"Capacity"},
                 Row{u"SELECT * FROM Win32_LogicalDisk WHERE DriveType=3", u"Size"},
             }) {
            // The execute result is not checked here; every value must be pure digits or a failed
            // Get, so "<null>" or any non-digit text fails the row.
            const auto values = queryValues(*wmi.ns, row.query, row.property);
            EXPECT_FALSE(values.empty()) << testing::narrow(row.query);
            for (const auto& v : values) {
                EXPECT_TRUE(isDecimal(v) || isFailure(v))
                    << testing::narrow(row.query) << ": " << v;
            }
        }
        // Wine's adapters have no NetEnabled: the enabled-adapter row finds
        // nothing, whether Wine rejects the query or matches no instance.
        HRESULT hr = kSOk;
        // hr is filled by queryValues; outside Wine neither the result nor the instance count is
        // checked, since real adapters may or may not be enabled.
        const auto enabled = queryValues(
            *wmi.ns,
            u"SELECT * FROM Win32_NetworkAdapter WHERE PhysicalAdapter=true AND NetEnabled=true",
            u"Name", &hr);
        if (underWine()) {
            EXPECT_TRUE(enabled.empty()) << enabled.size() << " " << testing::hexResult(hr);
        }

        // Called directly rather than through queryValues so the test can check that a malformed
        // query leaves the out pointer empty, not just that it fails.
        ComPtr<Enumerator> enumerator;
        EXPECT_TRUE(failed(
            wmi.ns->ExecQuery(u"WQL", u"SELECT FROM WHERE", 0x30, nullptr, enumerator.put())));
        EXPECT_FALSE(enumerator);
    });
}

TEST(WbemWindows, RefresherIsMissingOnWineOrAnswersBothInterfaces) {
    onFreshThread([] {
        Runtime& rt = platformRuntime();
        ASSERT_TRUE(succeeded(rt.CoInitializeEx(nullptr, kCoinitApartmentThreaded)));
        {
            // The inner scope releases the refresher and its second interface before
            // CoUninitialize at the end, so no COM object outlives the apartment.
            ComPtr<Refresher> refresher;
            const HRESULT hr =
                createInstance(rt, kClsidWbemRefresher, kIidWbemRefresher, refresher);
            if (underWine()) {
                EXPECT_EQ(hr, kRegdbEClassNotReg);
                EXPECT_FALSE(refresher);
            } else {
                // On Windows the refresher must also answer the configure interface, and a Refresh
                // with nothing added to it must succeed.
                ASSERT_EQ(hr, kSOk);
                ComPtr<ConfigureRefresher> configure;
                EXPECT_EQ(queryInterface(refresher.get(), kIidWbemConfigureRefresher, configure),
                          kSOk);
                EXPECT_EQ(refresher->Refresh(0), kSOk);
            }
        }
        rt.CoUninitialize();
    });
}

TEST(WbemWindows, AdaptersCountReferencesAndAnswerTheirInterface) {
    onFreshThread([] {
        Runtime& rt = platformRuntime();
        ASSERT_TRUE(succeeded(rt.CoInitializeEx(nullptr, kCoinitApartmentThreaded)));
        {
            // The scope ends the locator and its copy before CoUninitialize runs.
            ComPtr<Locator> locator;
            ASSERT_EQ(createInstance(rt, kClsidWbemLocator, kIidWbemLocator, locator), kSOk);
            ComPtr<Locator> again;
            EXPECT_EQ(queryInterface(locator.get(), kIidWbemLocator, again), kSOk);
            EXPECT_EQ(again.get(), locator.get());
            ComPtr<Refresher> notALocator;
            EXPECT_EQ(queryInterface(locator.get(), kIidWbemRefresher, notALocator), kENoInterface);
            // createInstance leaves one reference and queryInterface returns the same object with
            // one more, so AddRef reports 3 and Release brings it back to 2.
            EXPECT_EQ(locator->AddRef(), 3u);
            EXPECT_EQ(locator->Release(), 2u);
        }
        rt.CoUninitialize();
    });
}

}  // namespace
}  // namespace pelora::sysinfo::wbem
