/*
 * Exercises the Qt bindings of the core, with a QtEventLoop installed as the main loop in this
 * file's main. It covers awaiting futures from coroutines, turning coroutines into futures for a
 * FutureProvider, and a PageModel whose watches end with its lifetime. Tests pump the Qt event
 * queue with processUntil rather than draining a run loop, because the main loop here is the Qt
 * event loop.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

#include "core/broadcast_channel.h"
#include "core/provider.h"
#include "core/qt/app_container.h"
#include "core/qt/await_future.h"
#include "core/qt/page_model.h"
#include "core/qt/qt_event_loop.h"

using namespace std::chrono_literals;
using namespace pelora::core;

namespace {

// Runs Qt events until `done` holds; the deadline only guards against a hang.
bool processUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10s);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Checks done again, so the result is false only when the deadline passed first.
    return done();
}

class PerfPageModel : public PageModel {
public:
    PerfPageModel(const StreamProvider<int>& samples, QObject* parent = nullptr) : PageModel(parent) {
        // The watch lasts as long as the page: destroying the model releases it, as the last test
        // checks.
        watch(samples, [this](const AsyncValue<int>& v) {
            if (auto* x = v.valueOrNull()) last = *x;
        });
    }
    int last = 0;
};

}  // namespace

TEST(QtEventLoop, RunsTasksPostedFromAnotherThreadOnItsOwnThread) {
    std::atomic<bool> ran = false;
    Qt::HANDLE ranOn = nullptr;
    std::thread worker([&] {
        // Posted from a worker thread; the task runs later on the thread that processes Qt events.
        mainLoop().post([&] {
            ranOn = QThread::currentThreadId();
            ran = true;
        });
    });
    worker.join();
    ASSERT_TRUE(processUntil([&] { return ran.load(); }));
    EXPECT_EQ(ranOn, QThread::currentThreadId());
}

TEST(QtEventLoop, ACancelledTimerNeverFires) {
    std::vector<std::string> fired;
    auto early = mainLoop().startTimer(5ms, [&] { fired.push_back("cancelled"); });
    mainLoop().startTimer(30ms, [&] { fired.push_back("kept"); });
    mainLoop().cancelTimer(early);
    mainLoop().cancelTimer(early);  // twice, or unknown: ignored
    ASSERT_TRUE(processUntil([&] { return !fired.empty(); }));
    // Only the 30 ms timer fired.
    EXPECT_EQ(fired, std::vector<std::string>{"kept"});
}

TEST(AwaitFuture, ResumesWithTheValueOrRethrowsTheError) {
    // The error is caught inside the coroutine: QCoro::waitFor cannot hand an exception out.
    auto describe = [](Future<int> future) -> QCoro::Task<std::string> {
        try {
            co_return std::to_string(co_await awaitFuture(future));
        } catch (const std::runtime_error& e) {
            co_return std::string("error: ") + e.what();
        }
    };

    Future<int>::Promise later;
    // Resolved from a queued Qt call, so the future is still pending when the coroutine awaits it.
    QTimer::singleShot(0, [later] { later.resolve(21); });
    EXPECT_EQ(QCoro::waitFor(describe(later.future())), "21");
    // An already resolved future gives its value as well.
    EXPECT_EQ(QCoro::waitFor(describe(Future<int>::ready(4))), "4");

    Future<int>::Promise failing;
    QTimer::singleShot(0, [failing] { failing.reject(std::make_exception_ptr(std::runtime_error("offline"))); });
    EXPECT_EQ(QCoro::waitFor(describe(failing.future())), "error: offline");
}

TEST(FutureFromTask, AFutureProviderFollowsACoroutine) {
    auto fetch = [](bool fail) -> QCoro::Task<int> {
        // The short sleep makes the task finish later, so the provider starts in loading.
        co_await QCoro::sleepFor(1ms);
        if (fail) throw std::runtime_error("no answer");
        co_return 7;
    };
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failing task" : "succeeding task");
        const auto info = FutureProvider<int>("info", [&](Ref&) { return futureFromTask(fetch(fail)); });
        ProviderContainer container;
        int notifications = 0;
        auto sub = container.watch(info, [&](const AsyncValue<int>&) { ++notifications; });
        EXPECT_TRUE(sub.read().isLoading());
        ASSERT_TRUE(processUntil([&] { return notifications > 0; }));
        EXPECT_EQ(sub.read().hasError(), fail);
        EXPECT_EQ(sub.read().valueOrNull() ? *sub.read().valueOrNull() : -1, fail ? -1 : 7);
    }
}

TEST(PageModel, DestroyingItReleasesTheAutoDisposeProvidersOnlyItWatched) {
    BroadcastChannel<int> channel;
    bool disposed = false;
    const auto samples = StreamProvider<int>::autoDispose("samples", [&](Ref& ref) {
        ref.onDispose([&] { disposed = true; });
        return channel.stream();
    });
    ProviderContainer container;
    // The page model watches through the app container, so the container is installed before the
    // page exists and removed at the end.
    setAppContainer(&container);
    {
        PerfPageModel page(samples);
        channel.add(3);
        ASSERT_TRUE(processUntil([&] { return page.last == 3; }));
        EXPECT_TRUE(container.exists(samples));
    }
    // The auto-dispose provider goes only after the page's destructor, once events are processed,
    // and its stream subscription goes with it.
    ASSERT_TRUE(processUntil([&] { return disposed; }));
    EXPECT_FALSE(container.exists(samples));
    EXPECT_FALSE(channel.hasListeners());
    setAppContainer(nullptr);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Every test in this file runs with this loop as the main loop.
    QtEventLoop loop;
    setMainLoop(&loop);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    setMainLoop(nullptr);
    return result;
}
