#pragma once

// Watches from a thread of its own that the event loop keeps reading its connection: when
// data has waited there unread for the whole limit, with no sign of progress from the loop,
// it runs an action meant for that case. The action runs on the watching thread, again for
// each limit for as long as the loop stays stuck.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace lorvane::shell::gtk {

class StallWatch {
public:
    using Action = std::function<void()>;

    // `connection` is a file descriptor the loop reads; it is only polled here, never read.
    StallWatch(int connection, std::chrono::milliseconds limit, Action stalled);
    ~StallWatch();
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

    // Called by the loop whenever it has taken something from the connection.
    void progress() { progress_.fetch_add(1, std::memory_order_relaxed); }

private:
    void watch();

    int connection_;
    int wake_;  // eventfd: written to stop the watching thread
    std::chrono::milliseconds limit_;
    Action stalled_;
    std::atomic<unsigned> progress_{0};
    std::thread thread_;
};

}  // namespace lorvane::shell::gtk
