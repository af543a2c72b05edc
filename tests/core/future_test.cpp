/*
 * Checks when and where future continuations run. With a run loop as the main loop, a resolved or
 * rejected promise only reaches its continuation when the loop runs. Work handed to runOnWorker
 * runs on another thread, and its continuation comes back on the thread that runs the loop.
 */
#include "core/future.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/run_loop.h"

using namespace std::chrono_literals;
using pelora::core::Future;
using pelora::core::RunLoop;

class FutureTest : public ::testing::Test {
protected:
    FutureTest() { pelora::core::setMainLoop(&loop); }
    ~FutureTest() override { pelora::core::setMainLoop(nullptr); }
    RunLoop loop;
};

TEST_F(FutureTest, ContinuationsRunAfterTheCompletingStepWithValueOrError) {
    Future<int>::Promise ok;
    Future<int>::Promise bad;
    int value = 0;
    std::string error;
    ok.future().then([&](const int& v) { value = v; });
    // The second callback receives the rejection; rethrowing the exception_ptr is how its message
    // is read.
    bad.future().then([](const int&) {}, [&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            error = ex.what();
        }
    });
    ok.resolve(7);
    bad.reject(std::make_exception_ptr(std::runtime_error("boom")));
    EXPECT_EQ(value, 0) << "delivered synchronously";
    loop.drain();
    EXPECT_EQ(value, 7);
    EXPECT_EQ(error, "boom");
}

TEST_F(FutureTest, WorkerResultComesBackOnTheMainLoop) {
    const auto mainThread = std::this_thread::get_id();
    std::thread::id workerThread, continuationThread;
    int result = 0;
    pelora::core::runOnWorker([&] {
        workerThread = std::this_thread::get_id();
        return 42;
    }).then([&](const int& v) {
        continuationThread = std::this_thread::get_id();
        result = v;
    });
    // Runs the loop until the continuation has stored the result, and fails after 5 seconds.
    ASSERT_TRUE(loop.runUntil([&] { return result != 0; }, 5s));
    EXPECT_EQ(result, 42);
    EXPECT_NE(workerThread, mainThread);
    EXPECT_EQ(continuationThread, mainThread);
}
