/*
 * Checks the run loop on both clocks. On the virtual clock, timers fire in due order only as time
 * is advanced, and posted work runs before the next timer. On the real clock, posts from other
 * threads and timers both run.
 */
#include "core/run_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::chrono_literals;
using pelora::core::RunLoop;

TEST(RunLoop, VirtualTimersFireInDueOrderAndCancelledOnesNever) {
    RunLoop loop(RunLoop::Clock::Virtual);
    std::vector<std::string> fired;
    loop.startTimer(300ms, [&] { fired.push_back("c"); });
    auto b = loop.startTimer(200ms, [&] { fired.push_back("b"); });
    loop.startTimer(100ms, [&] {
        fired.push_back("a");
        loop.post([&] { fired.push_back("a-posted"); });
    });
    loop.startTimer(100ms, [&] { fired.push_back("a2"); });
    loop.cancelTimer(b);
    loop.advance(150ms);
    // a and a2 share a due time and fire in start order, the task that a posts runs between them,
    // and the cancelled b never fires.
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "a-posted", "a2"}));
    EXPECT_EQ(loop.now(), 150ms);
    loop.advance(150ms);
    EXPECT_EQ(fired.back(), "c");
    EXPECT_EQ(fired.size(), 4u);
}

TEST(RunLoop, RealClockRunsPostsFromOtherThreadsAndTimers) {
    RunLoop loop;
    bool posted = false, timed = false;
    std::thread([&] { loop.post([&] { posted = true; }); }).join();
    loop.startTimer(20ms, [&] { timed = true; });
    EXPECT_TRUE(loop.runUntil([&] { return posted && timed; }, 2s));
}
