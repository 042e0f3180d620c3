/*
 * Plays a stuck or a healthy loop over a real socket pair: the test writes to the far end and
 * chooses whether the near end is read. The callback only counts, in an atomic because it runs
 * while the test thread sleeps. Each test declares the connection and counter before the watch, so
 * the watch is destroyed first and never outlives what it uses.
 */
#include "x11/stall_watch.hpp"

#include <atomic>
#include <chrono>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace lorvane::shell::gtk {
namespace {

using namespace std::chrono_literals;

// A connection whose far end the test writes to; the near end is what the loop would read.
struct Connection {
    int ends[2] = {-1, -1};
    Connection() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0); }
    ~Connection() {
        close(ends[0]);
        close(ends[1]);
    }
    int near() const { return ends[0]; }
    void send() const { ASSERT_EQ(write(ends[1], "x", 1), 1); }
    void take() const {
        char byte = 0;
        ASSERT_EQ(read(ends[0], &byte, 1), 1);
    }
};

bool eventually(const std::atomic<int>& count, int at_least) {
    for (auto waited = 0ms; waited < 10s; waited += 10ms) {
        if (count.load() >= at_least) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(StallWatchTest, ActsWhenDataWaitsUnreadAndKeepsActingWhileTheLoopStaysStuck) {
    Connection connection;
    std::atomic<int> acted{0};
    StallWatch watch(connection.near(), 50ms, [&] { ++acted; });
    connection.send();
    // Nothing reads the byte or reports progress, so the second action comes from the same stall.
    EXPECT_TRUE(eventually(acted, 2));
}

TEST(StallWatchTest, LeavesALoopThatKeepsReadingAlone) {
    Connection connection;
    std::atomic<int> acted{0};
    StallWatch watch(connection.near(), 300ms, [&] { ++acted; });
    for (int i = 0; i < 5; ++i) {
        connection.send();
        connection.take();
        watch.progress();
        // Five rounds of 100 ms exceed the 300 ms limit, so a limit counted from the watch's start
        // would be caught here.
        std::this_thread::sleep_for(100ms);
    }
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(acted.load(), 0);
}

TEST(StallWatchTest, StopsAtOnceWhileWaitingOutALimit) {
    Connection connection;
    std::atomic<int> acted{0};
    const auto started = std::chrono::steady_clock::now();
    {
        StallWatch watch(connection.near(), 1h, [&] { ++acted; });
        connection.send();
        // Gives the watch time to notice the byte and begin its one-hour wait.
        std::this_thread::sleep_for(50ms);
    }
    // Not a timing figure: without the stop, leaving the block would take the hour.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10min);
    EXPECT_EQ(acted.load(), 0);
}

}  // namespace
}  // namespace lorvane::shell::gtk
