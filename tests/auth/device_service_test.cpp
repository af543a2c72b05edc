/*
 * Drives the device service's warranty lookup against a scripted HTTP service and checks what it
 * publishes on the warranty state channel and what it keeps in the secure store. The fixture fills
 * the device inventory and builds the service from the fixture's client, its store, a base URL and
 * an inventory callback. Each test scripts the warranty answer, optionally pre-fills or breaks the
 * store, and subscribes to the channel before creating the service. It then waits for a count of
 * events and compares their text. A last test pins down the text-to-bool rule used for the stored
 * remark.
 */
#include "auth/auth_state_channel.h"
#include "auth/orvo_auth_platform_impl.h"
#include "auth/orvo_device_service.h"
#include "auth/warranty_state_channel.h"
#include "auth_fixture.h"

using namespace std::chrono_literals;
using pelora::auth::DeviceServiceDependencies;
using pelora::auth::OrvoDeviceService;
using pelora::auth::Warranty;
using pelora::core::Future;
using pelora::sysinfo::WmiWin32Properties;
using pelora::test::envelope;

namespace {

// What subscribers of the warranty channel see: a warranty's text form, "none" or "error".
struct WarrantyEvents {
    std::vector<QString> seen;
    // Holds the listen handle while this object lives; assigning a fresh WarrantyEvents replaces
    // it together with the seen list.
    pelora::core::Subscription subscription;
    void listen(const pelora::core::Stream<std::optional<Warranty>>& stream) {
        subscription = stream.listen(
            [this](const std::optional<Warranty>& w) { seen.push_back(w ? w->toString() : "none"); },
            [this](std::exception_ptr) { seen.push_back("error"); });
    }
};

class DeviceServiceTest : public pelora::test::AuthFixture {
protected:
    DeviceServiceTest() {
        // The request is built from these: the UUID becomes the path segment and the serial number
        // the serialNumber query, as the first test's expected target shows.
        inventory.computerSystemProductUUID = "4C4C4544-0042";
        inventory.biosSerialNumber = "SN 77";
    }
    std::shared_ptr<OrvoDeviceService> createService(const QString& baseUrl) {
        DeviceServiceDependencies deps;
        deps.client = client;
        deps.secureStore = store;
        deps.baseUrl = baseUrl;
        // The service calls this to read the inventory; setting inventoryError before
        // createService makes it return a failed future instead of the fixed inventory.
        deps.inventory = [this] {
            if (inventoryError) return Future<WmiWin32Properties>::failed(inventoryError);
            return Future<WmiWin32Properties>::ready(inventory);
        };
        return OrvoDeviceService::create(deps);
    }
    std::shared_ptr<OrvoDeviceService> createService() { return createService(service.baseUrl()); }
    // A client whose service cannot be reached.
    void startUnreachable() {
        // A new client aimed at loopback port 1 so that requests cannot connect; services created
        // afterwards use it instead of the fixture's client.
        client = std::make_shared<pelora::net::HttpClient>();
        pelora::net::configureHttpClient(client, {"https://127.0.0.1:1", QStringLiteral("1.0.0"), store});
    }
    void answerWarranty(int status, long long code, const std::string& data) {
        // Every warranty GET, whatever the device segment, gets the same envelope with the given
        // status, code and data; data is raw JSON text, so "null" means an answer without data.
        service.on("GET", R"(/app/device/([^/]*)/warranty)",
                   [=](const auto&, httplib::Response& res) { envelope(res, status, code, "m", data); });
    }
    // Subscribes to the channel before the service starts, so no event is missed.
    void listenToChannel() {
        // Each channel event is mapped to its optional warranty, so "none" in seen means an event
        // that carried no value.
        events.listen(pelora::auth::warrantyStateChannel().stream().map(
            [](const pelora::core::ValueWrapper<Warranty>& e) { return e.value; }));
    }
    bool waitForEvents(std::size_t n) {
        // True once at least n events have arrived; false if the runUntil limit of 15000 passes
        // first.
        return runUntil([&] { return events.seen.size() >= n; }, 15000);
    }

    WmiWin32Properties inventory;
    std::exception_ptr inventoryError;
    WarrantyEvents events;
};

TEST_F(DeviceServiceTest, AnswerWithDataIsPublishedAndStored) {
    // The date has a fraction: the published warranty keeps only the integer part, while the store
    // keeps the text as received, "1814313600000.7".
    answerWarranty(200, 20000, R"({"date":1814313600000.7,"remark":true})");
    startService();
    listenToChannel();
    auto device = createService();
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events.seen, std::vector<QString>{"Warranty{date: 1814313600000, remake: true}"});
    EXPECT_EQ(device->currentWarranty(), (Warranty{1814313600000, true}));
    EXPECT_EQ(store->entries["warranty"], "1814313600000.7");
    EXPECT_EQ(store->entries["remark"], "true");
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The space in "SN 77" is sent as '+' in the query string.
    EXPECT_EQ(requests[0].target, "/app/device/4C4C4544-0042/warranty?serialNumber=SN+77");
}

TEST_F(DeviceServiceTest, FailedQueryFallsBackToTheStoredCopyOrToNone) {
    struct Case {
        const char* name;
        bool reachable;
        std::map<QString, QString> stored;
        QString expected;
    };
    // After a failed query the stored copy alone decides: both entries must be present and the
    // date must be a number, and the remark goes through parseBool, so "TRUE" gives true and "yes"
    // gives false.
    const std::vector<Case> cases = {
        {"unreachable, copy stored", false, {{"warranty", "1700000000000"}, {"remark", "TRUE"}},
         "Warranty{date: 1700000000000, remake: true}"},
        {"unreachable, nothing stored", false, {}, "none"},
        {"error code, copy stored", true, {{"warranty", "1700000000000"}, {"remark", "yes"}},
         "Warranty{date: 1700000000000, remake: false}"},
        {"error code, copy without remark", true, {{"warranty", "1700000000000"}}, "none"},
        {"error code, copy not a number", true, {{"warranty", "soon"}, {"remark", "true"}}, "none"},
    };
    // An error answer (status 401) for the reachable cases.
    answerWarranty(401, 30308, "null");
    startService();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The unreachable cases come first and replace the client, so a reachable case must point
        // the current client back at the scripted service.
        if (!c.reachable) startUnreachable();
        else pelora::net::configureHttpClient(client, {service.baseUrl(), QStringLiteral("1.0.0"), store});
        store->entries = c.stored;
        // Clears the seen list and drops the previous case's subscription, so each case counts its
        // events from zero.
        events = {};
        listenToChannel();
        auto device = createService(c.reachable ? service.baseUrl() : QStringLiteral("https://127.0.0.1:1"));
        ASSERT_TRUE(waitForEvents(1));
        EXPECT_EQ(events.seen, std::vector<QString>{c.expected});
    }
}

TEST_F(DeviceServiceTest, SuccessWithoutDataPublishesNoneAndKeepsTheStoredCopy) {
    answerWarranty(200, 20000, "null");
    startService();
    store->entries = {{"warranty", "1700000000000"}, {"remark", "true"}};
    listenToChannel();
    auto device = createService();
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events.seen, std::vector<QString>{"none"});
    // Both stored entries are still there: a successful answer without data publishes "none" but
    // does not delete the copy.
    EXPECT_EQ(store->entries.size(), 2u);
    EXPECT_FALSE(device->currentWarranty());
}

TEST_F(DeviceServiceTest, InventoryFailureWithoutCopyIsAnErrorEvent) {
    startService();
    // Set before createService, so the inventory future fails; with no stored copy this gives an
    // error event, and no request is sent.
    inventoryError = std::make_exception_ptr(std::runtime_error("Cannot load wmi object"));
    listenToChannel();
    auto device = createService();
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events.seen, std::vector<QString>{"error"});
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(DeviceServiceTest, UnreadableKeyStoreStillQueriesAndPublishes) {
    answerWarranty(200, 20000, R"({"date":5,"remark":false})");
    startService();
    // From here on the fixture's store fails with this error.
    store->failWith = pelora::platform::SecureStoreError("locked");
    listenToChannel();
    auto device = createService();
    ASSERT_TRUE(waitForEvents(1));
    // Storing the answer failed too, so the query failed: no copy, an error event.
    EXPECT_EQ(events.seen.size(), 1u);
    // Only checks that exactly one non-empty event arrived, without fixing its text.
    EXPECT_FALSE(events.seen[0].isEmpty());
}

TEST_F(DeviceServiceTest, StreamReplaysTheCurrentWarrantyAndClearReachesEverySubscriber) {
    answerWarranty(200, 20000, R"({"date":5,"remark":false})");
    startService();
    listenToChannel();
    auto device = createService();
    ASSERT_TRUE(waitForEvents(1));
    WarrantyEvents late;
    // Subscribes after the first event: the service's own stream replays the current warranty to
    // the new listener.
    late.listen(device->warrantyStateChanges());
    ASSERT_TRUE(runUntil([&] { return !late.seen.empty(); }));
    EXPECT_EQ(late.seen, std::vector<QString>{"Warranty{date: 5, remake: false}"});

    // clear publishes "none" both on the channel and on the service's stream but keeps the stored
    // entries.
    device->clear();
    ASSERT_TRUE(runUntil([&] { return late.seen.size() == 2 && events.seen.size() == 2; }));
    EXPECT_EQ(late.seen.back(), "none");
    EXPECT_EQ(events.seen.back(), "none");
    EXPECT_FALSE(device->currentWarranty());
    EXPECT_EQ(store->entries.count("warranty"), 1u) << "clear leaves the stored copy to sign-out";

    WarrantyEvents afterClear;
    afterClear.listen(device->warrantyStateChanges());
    // Gives a replay time to arrive; none should, because nothing is current after clear.
    QTest::qWait(50);
    EXPECT_TRUE(afterClear.seen.empty()) << "nothing current, nothing replayed";
}

TEST_F(DeviceServiceTest, SigningInAgainAfterClearLooksTheWarrantyUpAgain) {
    answerWarranty(200, 20000, R"({"date":5,"remark":false})");
    startService();
    listenToChannel();
    auto device = createService();
    ASSERT_TRUE(waitForEvents(1));
    // Sent while a warranty is current; the request count below stays 1, so this state starts no
    // lookup.
    pelora::auth::authStateChannel().add({nullptr});  // a sign-in state without a user changes nothing
    device->clear();
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(service.requests().size(), 1u);

    // A user built with an empty weak platform pointer and a uid entry; publishing it after clear
    // starts a second lookup and a third event.
    auto user = std::make_shared<pelora::auth::OrvoUserPlatformImpl>(
        std::weak_ptr<pelora::auth::OrvoAuthPlatformImpl>(), nullptr, QVariantMap{{"uid", "7"}});
    pelora::auth::authStateChannel().add({user});
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_EQ(events.seen.back(), "Warranty{date: 5, remake: false}");
    EXPECT_EQ(service.requests().size(), 2u);
}

TEST(BoolParsing, OnlyTrueInAnyCaseIsTrue) {
    // parseBool accepts "true" in any letter case and nothing else: a leading space, "yes", "1"
    // and the empty string all give false.
    for (const char* text : {"true", "TRUE", "True"}) EXPECT_TRUE(pelora::auth::parseBool(text)) << text;
    for (const char* text : {"false", "yes", "1", "", " true"}) EXPECT_FALSE(pelora::auth::parseBool(text)) << text;
}

}  // namespace
