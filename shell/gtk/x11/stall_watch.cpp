#include "stall_watch.hpp"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace lorvane::shell::gtk {
namespace {

// Waits for `fd` to be readable, at most `timeout_ms` (-1: without limit), unless `wake` is
// written first. Answers whether `fd` is readable; `stop` is set when `wake` was written.
bool readable(int fd, int wake, int timeout_ms, bool& stop) {
    pollfd fds[2] = {{wake, POLLIN, 0}, {fd, POLLIN, 0}};
    const nfds_t count = fd >= 0 ? 2 : 1;
    int ready = 0;
    do {
        ready = poll(fds, count, timeout_ms);
    } while (ready < 0 && errno == EINTR);
    stop = ready < 0 || (fds[0].revents & POLLIN) != 0;
    return ready > 0 && count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

}  // namespace

StallWatch::StallWatch(int connection, std::chrono::milliseconds limit, Action stalled)
    : connection_(connection), wake_(eventfd(0, EFD_CLOEXEC)), limit_(limit), stalled_(std::move(stalled)) {
    if (wake_ >= 0) thread_ = std::thread([this] { watch(); });
}

StallWatch::~StallWatch() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wake_, &one, sizeof one);
        thread_.join();
    }
    if (wake_ >= 0) close(wake_);
}

void StallWatch::watch() {
    const int limit_ms = static_cast<int>(limit_.count());
    bool stop = false;
    while (!stop) {
        if (!readable(connection_, wake_, -1, stop)) continue;
        const unsigned seen = progress_.load(std::memory_order_relaxed);
        // A plain wait for the limit, cut short only by a stop.
        readable(-1, wake_, limit_ms, stop);
        if (stop) break;
        bool stopped_meanwhile = false;
        const bool still_unread = readable(connection_, wake_, 0, stopped_meanwhile);
        if (stopped_meanwhile) break;
        if (still_unread && progress_.load(std::memory_order_relaxed) == seen) stalled_();
    }
}

}  // namespace lorvane::shell::gtk
