/*
 * Specifies the provider container: how providers are built, cached, rebuilt and disposed. Each
 * test declares providers as builder lambdas that watch, listen to or register disposal callbacks
 * on a Ref. A ProviderContainer builds them on first read or watch, rebuilds dependents when
 * something they watch changes, and tears them down when an auto-dispose provider loses its last
 * watcher or the container is destroyed. A virtual-clock run loop serves as the main loop, so
 * stream values and deferred disposals only happen on drain(), and logs record build and disposal
 * order for the assertions.
 */
#include "core/provider.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/broadcast_channel.h"
#include "core/change_notifier.h"
#include "core/run_loop.h"
#include "core/state_notifier.h"

using namespace pelora::core;
using Log = std::vector<std::string>;

namespace {

// A stream over a broadcast channel that counts how often it is started and cancelled.
struct CountingSource {
    BroadcastChannel<int> channel;
    int starts = 0;
    int cancels = 0;

    Stream<int> stream() {
        return Stream<int>([this](StreamSink<int> sink) {
            // Counts each start of the stream; the returned subscription counts each cancel and
            // forwards it, so tests can see when the container restarts or drops the stream.
            ++starts;
            // Held in a shared_ptr so the cancel lambda can keep the inner subscription by copy.
            auto inner = std::make_shared<Subscription>(channel.listen(std::move(sink)));
            return Subscription([this, inner] {
                ++cancels;
                inner->cancel();
            });
        });
    }
};

struct Settings {
    std::string theme;
    int size = 0;
    bool operator==(const Settings&) const = default;
};

class SettingsModel : public ChangeNotifier {
public:
    explicit SettingsModel(Log* log = nullptr, int id = 0) : _log(log), _id(id) {}
    const Settings& settings() const { return _settings; }
    void update(Settings s) {
        _settings = std::move(s);
        notifyListeners();
    }
    // Logs before calling the base dispose, so tests can see when the container disposes a model.
    void dispose() override {
        if (_log) _log->push_back("model " + std::to_string(_id) + " disposed");
        ChangeNotifier::dispose();
    }

private:
    Settings _settings;
    Log* _log;
    int _id;
};

class Counter : public StateNotifier<int> {
public:
    explicit Counter(Log* log) : StateNotifier(0), _log(log) {}
    void increment() { setState(state() + 1); }
    // Logs the disposal before the base StateNotifier dispose runs.
    void dispose() override {
        _log->push_back("counter disposed");
        StateNotifier::dispose();
    }

private:
    Log* _log;
};

// The value of a data state, or otherwise while loading or in error.
int valueOr(const AsyncValue<int>& v, int otherwise) { return v.valueOrNull() ? *v.valueOrNull() : otherwise; }

}  // namespace

class ProviderTest : public ::testing::Test {
protected:
    ProviderTest() { setMainLoop(&loop); }
    ~ProviderTest() override { setMainLoop(nullptr); }
    RunLoop loop{RunLoop::Clock::Virtual};
};

TEST_F(ProviderTest, AutoDisposeStreamIsCancelledWhenItsLastWatcherGoesAndStartsAfreshOnTheNextWatch) {
    CountingSource source;
    const auto perf = StreamProvider<int>::autoDispose("perf", [&](Ref&) { return source.stream(); });
    ProviderContainer container;

    std::vector<int> seen;
    // The callback only fires on changes: the loading state is read here and never pushed into
    // seen.
    auto page = container.watch(perf, [&](const AsyncValue<int>& v) { seen.push_back(valueOr(v, -1)); });
    EXPECT_TRUE(page.read().isLoading());
    source.channel.add(7);
    loop.drain();
    EXPECT_EQ(seen, std::vector<int>{7});

    page.close();
    EXPECT_TRUE(container.exists(perf)) << "disposal waits for the end of the step";
    loop.drain();
    EXPECT_FALSE(container.exists(perf));
    EXPECT_EQ(source.cancels, 1);
    EXPECT_FALSE(source.channel.hasListeners());

    // Watching again builds from scratch: the builder subscribes to the source a second time.
    auto again = container.watch(perf, [&](const AsyncValue<int>&) {});
    EXPECT_EQ(source.starts, 2);
    EXPECT_TRUE(again.read().isLoading()) << "a new stream starts from loading, not from the old data";
}

TEST_F(ProviderTest, RefreshRebuildsDependentsAndADependentStreamStartsAgainFromLoading) {
    CountingSource source;
    int authBuilds = 0;
    const auto auth = Provider<int>("auth", [&](Ref&) { return ++authBuilds; });
    const auto authState = StreamProvider<int>("authState", [&](Ref& ref) {
        ref.watch(auth);
        return source.stream();
    });
    Log routes;
    const auto router = Provider<std::string>("router", [&](Ref& ref) {
        auto state = ref.watch(authState);
        auto route = state.isLoading() ? std::string("splash") : "user " + std::to_string(valueOr(state, 0));
        routes.push_back(route);
        return route;
    });
    ProviderContainer container;
    auto app = container.watch(router, [](const std::string&) {});
    source.channel.add(42);
    loop.drain();
    EXPECT_EQ(app.read(), "user 42");

    // Refreshing auth rebuilds authState, cancelling the old stream and starting a new one, and
    // then rebuilds router, all before refresh returns.
    container.refresh(auth);
    EXPECT_EQ(authBuilds, 2);
    EXPECT_EQ(source.cancels, 1);
    EXPECT_EQ(source.starts, 2);
    EXPECT_EQ(app.read(), "splash") << "dependents rebuilt within refresh()";
    // The router was built three times: splash on the first watch, user 42 after the value, and
    // splash again once the restarted stream is loading.
    EXPECT_EQ(routes, (Log{"splash", "user 42", "splash"}));
}

TEST_F(ProviderTest, FutureProviderLoadsThenHoldsItsResultAndNotifiesOnce) {
    struct Case {
        const char* name;
        bool fail;
    };
    // Both outcomes must give exactly one notification after loading: data 3, or an error with no
    // value.
    for (const Case& c : {Case{"resolved", false}, Case{"rejected", true}}) {
        SCOPED_TRACE(c.name);
        Future<int>::Promise promise;
        const auto info = FutureProvider<int>("info", [&](Ref&) { return promise.future(); });
        ProviderContainer container;
        int notifications = 0;
        auto sub = container.watch(info, [&](const AsyncValue<int>&) { ++notifications; });
        EXPECT_TRUE(sub.read().isLoading());
        if (c.fail)
            promise.reject(std::make_exception_ptr(std::runtime_error("no version")));
        else
            promise.resolve(3);
        loop.drain();
        EXPECT_EQ(notifications, 1);
        EXPECT_EQ(sub.read().hasError(), c.fail);
        EXPECT_EQ(valueOr(sub.read(), -1), c.fail ? -1 : 3);
    }
}

TEST_F(ProviderTest, ARefreshedFutureIgnoresTheResultOfItsPreviousFuture) {
    std::vector<Future<int>::Promise> promises;
    const auto info = FutureProvider<int>("info", [&](Ref&) {
        promises.emplace_back();
        return promises.back().future();
    });
    ProviderContainer container;
    auto sub = container.watch(info, [](const AsyncValue<int>&) {});
    // The refresh happens before either promise settles, so promises[0] belongs to the discarded
    // build.
    container.refresh(info);
    promises[0].resolve(1);
    loop.drain();
    // Resolving the old promise changes nothing: the state stays loading until the current promise
    // settles.
    EXPECT_TRUE(sub.read().isLoading());
    promises[1].resolve(2);
    loop.drain();
    EXPECT_EQ(valueOr(sub.read(), 0), 2);
}

TEST_F(ProviderTest, AProviderReachedAlongTwoPathsRebuildsOnceWithFreshValues) {
    int rootValue = 1;
    const auto root = Provider<int>("root", [&](Ref&) { return rootValue; });
    const auto twice = Provider<int>("twice", [&](Ref& ref) { return 2 * ref.watch(root); });
    const auto quad = Provider<int>("quad", [&](Ref& ref) { return 2 * ref.watch(twice); });
    Log builds;
    const auto top = Provider<int>("top", [&](Ref& ref) {
        // top hears of root's change first, while quad only goes stale once
        // twice has rebuilt: rebuilding in notification order would mix old and new.
        auto v = ref.watch(root) + ref.watch(quad) * 10;
        builds.push_back(std::to_string(v));
        return v;
    });
    ProviderContainer container;
    auto sub = container.watch(top, [](const int&) {});
    rootValue = 2;
    container.refresh(root);
    // With root 1: twice 2, quad 4, top 1+4*10 = 41; with root 2: twice 4, quad 8, top 2+8*10 =
    // 82, and top is built only once for the refresh.
    EXPECT_EQ(builds, (Log{"41", "82"}));
}

TEST_F(ProviderTest, SelectRebuildsAndNotifiesOnlyWhenTheSelectedPartChanges) {
    // This provider exposes the model itself; select narrows a watch or listen to one field
    // derived from it.
    const auto settings = ChangeNotifierProvider<SettingsModel>("settings", [](Ref&) { return std::make_shared<SettingsModel>(); });
    int themeBuilds = 0;
    const auto theme = Provider<std::string>("theme", [&](Ref& ref) {
        ++themeBuilds;
        return ref.watch(settings.select([](const std::shared_ptr<SettingsModel>& m) { return m->settings().theme; }));
    });
    int wholeBuilds = 0;
    const auto whole = Provider<int>("whole", [&](Ref& ref) {
        ++wholeBuilds;
        return ref.watch(settings)->settings().size;
    });
    ProviderContainer container;
    auto a = container.watch(theme, [](const std::string&) {});
    auto b = container.watch(whole, [](const int&) {});
    std::vector<std::pair<int, int>> sizes;
    auto c = container.listen(settings.select([](const std::shared_ptr<SettingsModel>& m) { return m->settings().size; }),
                              [&](const int* previous, const int& next) { sizes.emplace_back(previous ? *previous : -1, next); });

    auto model = container.read(settings);
    model->update({"", 12});
    model->update({"dark", 12});
    model->update({"dark", 14});
    // The updates keep theme "", then change it to "dark", then keep it, so theme rebuilds once
    // beyond its first build.
    EXPECT_EQ(themeBuilds, 2);
    EXPECT_EQ(a.read(), "dark");
    EXPECT_EQ(wholeBuilds, 4) << "a plain watch of a change notifier rebuilds on every notification";
    // The size listener is not called on registration; it fires for 0 to 12 and for 12 to 14, and
    // skips the update that left size at 12.
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{0, 12}, {12, 14}}));
}

TEST_F(ProviderTest, ListenInsideAProviderSeesPreviousAndNewWithoutRebuildingIt) {
    CountingSource source;
    const auto state = StreamProvider<int>("state", [&](Ref&) { return source.stream(); });
    int builds = 0;
    Log heard;
    const auto user = Provider<int>::autoDispose("user", [&](Ref& ref) {
        ++builds;
        // ref.listen adds no rebuild dependency: builds stays 1 while state changes.
        ref.listen(state, [&](const AsyncValue<int>* previous, const AsyncValue<int>& next) {
            heard.push_back(std::to_string(previous ? valueOr(*previous, -1) : -2) + ">" + std::to_string(valueOr(next, -1)));
        });
        return 0;
    });
    ProviderContainer container;
    auto sub = container.watch(user, [](const int&) {});
    source.channel.add(1);
    source.channel.add(2);
    loop.drain();
    EXPECT_EQ(builds, 1);
    // The first previous is the loading state, not null: valueOr gives -1 rather than the -2 used
    // for a null previous.
    EXPECT_EQ(heard, (Log{"-1>1", "1>2"}));

    sub.close();
    loop.drain();
    // A value sent after user's disposal must not reach the listener registered in user's build.
    source.channel.add(3);
    loop.drain();
    EXPECT_EQ(heard.size(), 2u) << "the listener went with the disposed provider";
}

TEST_F(ProviderTest, AutoDisposeWaitsForTheEndOfTheStep) {
    Log log;
    int created = 0;
    const auto shared = Provider<int>::autoDispose("shared", [&](Ref& ref) {
        int id = ++created;
        ref.onDispose([&log, id] { log.push_back("dispose " + std::to_string(id)); });
        return id;
    });
    const auto trigger = Provider<int>("trigger", [](Ref&) { return 0; });
    const auto dependent = Provider<int>::autoDispose("dependent", [&](Ref& ref) {
        ref.watch(trigger);
        return ref.watch(shared);
    });
    ProviderContainer container;

    // Only read: disposed at the end of the step.
    EXPECT_EQ(container.read(shared), 1);
    loop.drain();
    EXPECT_EQ(log, Log{"dispose 1"});

    // A dependent that rebuilds drops and re-watches it in one step: kept.
    auto page = container.watch(dependent, [](const int&) {});
    // Rebuilding dependent drops its watch on shared and takes it again within the same step, so
    // shared survives with id 2, created by the watch above.
    container.refresh(trigger);
    loop.drain();
    EXPECT_EQ(page.read(), 2);
    EXPECT_EQ(log, Log{"dispose 1"});

    // A page replaced by another that watches the same provider in the same step: kept.
    page.close();
    auto next = container.watch(dependent, [](const int&) {});
    loop.drain();
    // No third build of shared: the new page picks up the instance the closed one left.
    EXPECT_EQ(created, 2);

    // The last watcher goes: the chain is released, the dependent first.
    next.close();
    loop.drain();
    EXPECT_FALSE(container.exists(dependent));
    EXPECT_FALSE(container.exists(shared));
    // Only shared logs on disposal, so the log gains just "dispose 2".
    EXPECT_EQ(log, (Log{"dispose 1", "dispose 2"}));
}

TEST_F(ProviderTest, ARebuildDisposesThePreviousValueBeforeCreatingTheNext) {
    Log log;
    CountingSource source;
    int id = 0;
    const auto model = ChangeNotifierProvider<SettingsModel>("model", [&](Ref& ref) {
        ++id;
        ref.onDispose([&log, n = id] { log.push_back("onDispose " + std::to_string(n)); });
        log.push_back("create " + std::to_string(id));
        return std::make_shared<SettingsModel>(&log, id);
    });
    const auto events = StreamProvider<int>("events", [&](Ref& ref) {
        ref.watch(model);
        log.push_back("listen, cancelled so far: " + std::to_string(source.cancels));
        return source.stream();
    });
    ProviderContainer container;
    auto sub = container.watch(events, [](const AsyncValue<int>&) {});
    container.refresh(model);
    // Rebuild order: the model's onDispose callback, then the model's own dispose, then the new
    // model; events was cancelled before it listened again, as the cancel count of 1 shows.
    EXPECT_EQ(log, (Log{"create 1", "listen, cancelled so far: 0", "onDispose 1", "model 1 disposed", "create 2",
                        "listen, cancelled so far: 1"}));
}

TEST_F(ProviderTest, StateNotifierWatchersFollowTheStateAndRefreshReplacesTheHolder) {
    Log log;
    const auto counter = StateNotifierProvider<Counter>("counter", [&](Ref&) { return std::make_shared<Counter>(&log); });
    Log labels;
    const auto label = Provider<std::string>("label", [&](Ref& ref) {
        labels.push_back(std::to_string(ref.watch(counter)));
        return labels.back();
    });
    ProviderContainer container;
    auto sub = container.watch(label, [](const std::string&) {});
    // counter.notifier() gives the StateNotifier holder, while counter itself gives its int state.
    auto holder = container.read(counter.notifier());
    holder->increment();
    holder->increment();
    // Each increment rebuilds label synchronously, before any drain.
    EXPECT_EQ(sub.read(), "2");

    // The refresh disposes the old holder and builds a new one that starts at 0.
    container.refresh(counter);
    EXPECT_EQ(log, Log{"counter disposed"});
    EXPECT_NE(container.read(counter.notifier()), holder);
    EXPECT_EQ(sub.read(), "0");
    holder->increment();  // the old holder reaches nobody any more
    // labels has no entry for the last increment.
    EXPECT_EQ(labels, (Log{"0", "1", "2", "0"}));
}

TEST_F(ProviderTest, FailuresAndCyclesSurfaceAsErrorsAndRecoveryRebuildsWatchers) {
    bool broken = true;
    const auto config = Provider<int>("config", [&](Ref&) -> int {
        if (broken) throw std::runtime_error("unreadable");
        return 5;
    });
    const auto user = Provider<int>("user", [&](Ref& ref) { return ref.watch(config) + 1; });
    ProviderContainer container;
    // read rethrows the builder's exception, here through the dependent user.
    EXPECT_THROW(container.read(user), std::runtime_error);
    // Watching succeeds while config still throws; the refresh after it recovers rebuilds user for
    // this watcher.
    auto sub = container.watch(user, [](const int&) {});
    broken = false;
    container.refresh(config);
    EXPECT_EQ(sub.read(), 6);

    const Provider<int>* back = nullptr;
    const auto cycleA = Provider<int>("cycleA", [&](Ref& ref) { return ref.watch(*back); });
    const auto cycleB = Provider<int>("cycleB", [&](Ref& ref) { return ref.watch(cycleA); });
    // back is set after both providers exist, closing the cycle from cycleA to cycleB and back;
    // the lambdas capture it by reference.
    back = &cycleB;
    // Building a provider that depends on itself is reported as ProviderCycleError.
    EXPECT_THROW(container.read(cycleA), ProviderCycleError);
}

TEST_F(ProviderTest, TheContainerDisposesDependentsBeforeWhatTheyWatch) {
    Log log;
    const auto base = Provider<int>("base", [&](Ref& ref) {
        ref.onDispose([&] { log.push_back("base"); });
        return 1;
    });
    const auto middle = Provider<int>("middle", [&](Ref& ref) {
        ref.onDispose([&] { log.push_back("middle"); });
        return ref.watch(base);
    });
    const auto top = Provider<int>("top", [&](Ref& ref) {
        ref.onDispose([&] { log.push_back("top"); });
        return ref.watch(middle);
    });
    {
        ProviderContainer container;
        container.read(top);
    }
    // The destructor disposes top before middle and middle before base.
    EXPECT_EQ(log, (Log{"top", "middle", "base"}));
}
