/*
 * Checks the broadcast channel's delivery rules on a virtual-clock run loop installed as the main
 * loop. Values and errors reach listeners only when the loop drains, in the order they were added.
 * A later listener gets no history, and a cancelled subscription gets nothing that is still
 * queued.
 */
#include "core/broadcast_channel.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "core/run_loop.h"
#include "core/value_wrapper.h"

using pelora::core::BroadcastChannel;
using pelora::core::RunLoop;
using pelora::core::ValueWrapper;

class BroadcastChannelTest : public ::testing::Test {
protected:
    // The channel queues its deliveries on the main loop, so each test installs its own loop and
    // removes it on teardown.
    BroadcastChannelTest() { pelora::core::setMainLoop(&loop); }
    ~BroadcastChannelTest() override { pelora::core::setMainLoop(nullptr); }
    RunLoop loop{RunLoop::Clock::Virtual};
};

TEST_F(BroadcastChannelTest, KeepsNoHistoryAndDeliversAbsentValuesAsEvents) {
    BroadcastChannel<ValueWrapper<int>> channel;
    channel.add({1});  // nobody listens: lost
    std::vector<std::optional<int>> seen;
    auto sub = channel.stream().listen([&](const ValueWrapper<int>& e) { seen.push_back(e.value); });
    channel.add({2});
    channel.add({std::nullopt});
    EXPECT_TRUE(seen.empty()) << "delivered before the sender's step ended";
    loop.drain();
    EXPECT_EQ(seen, (std::vector<std::optional<int>>{2, std::nullopt}));
}

TEST_F(BroadcastChannelTest, CarriesErrorsInOrderAndStopsAtCancel) {
    BroadcastChannel<int> channel;
    std::vector<std::string> seen;
    auto sub = channel.listen({[&](const int& v) { seen.push_back(std::to_string(v)); },
                               [&](std::exception_ptr) { seen.push_back("error"); }});
    channel.add(1);
    channel.addError(std::make_exception_ptr(std::runtime_error("x")));
    channel.add(2);
    loop.drain();
    channel.add(3);
    sub.cancel();  // cancelled before delivery: not received
    loop.drain();
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "error", "2"}));
    // Cancelling the only subscription leaves the channel with no listeners.
    EXPECT_FALSE(channel.hasListeners());
}
