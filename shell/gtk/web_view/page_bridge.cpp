/*
 * Ties the page's endpoint to the hot keys, the main window and the loop thread. Presses from a
 * key and from a command both pass through the endpoint, and the bridge keeps the time and source
 * of the latest one for last_hot_key_time. Until attach has supplied a window, calls that need one
 * do nothing or return null.
 */
#include "web_view/page_bridge.hpp"

#include <webkit2/webkit2.h>

#include "session/url_opener.hpp"
#include "window/hot_keys.hpp"
#include "window/main_window.hpp"

namespace lorvane::shell::gtk {
namespace {

// A summon's requests reach us within a few tens of milliseconds of its press; a press older
// than this belongs to no window request now (a later one may come from the tray menu).
constexpr std::int64_t press_still_current_us = 1'000'000;

}  // namespace

PageBridge::PageBridge(const PageEndpointSetup& setup)
    : hot_keys_(make_hot_keys(
          [this](const std::string& canonical, std::uint32_t) {
              // Recorded before the endpoint hears of the press, so that a window request made
              // during that call already finds it current.
              last_press_at_us_ = g_get_monotonic_time();
              last_press_from_command_ = false;
              endpoint_.hot_key_pressed(canonical);
          },
          // A press while the window is minimised restores it.
          [this] { return window_ != nullptr && window_->is_minimized(); })),
      endpoint_(setup, *hot_keys_, *this) {}

PageBridge::~PageBridge() = default;

void PageBridge::attach(MainWindow& window) {
    window_ = &window;
    hot_keys_->hold_keys_for(window.widget());
    channel_.attach(window.web_view());
}

void PageBridge::web_view_renewed() {
    if (window_ != nullptr) channel_.attach(window_->web_view());
}

std::uint32_t PageBridge::last_hot_key_time() const {
    // Zero stands for no current press. One recorded at 5,000,000 µs still counts at 6,000,000 but
    // not at 6,000,001.
    if (last_press_at_us_ == 0 || g_get_monotonic_time() - last_press_at_us_ > press_still_current_us) return 0;
    return last_press_from_command_ ? command_press_time_ : hot_keys_->last_press_time();
}

void PageBridge::press_from_command(std::uint32_t time) {
    // Only held here: last_hot_key_time does not see it until command_press_delivered makes it the
    // latest press.
    command_time_ = time;
    endpoint_.press_from_command();
}

void PageBridge::command_press_delivered() {
    last_press_at_us_ = g_get_monotonic_time();
    last_press_from_command_ = true;
    command_press_time_ = command_time_;
}

void PageBridge::hot_key_refused(std::string_view why) {
    g_printerr(
        "no hot key: %s. Bind the command 'lorvane --toggle' to a key in the desktop's keyboard "
        "settings to summon the bar (lorvane --help says how)\n",
        std::string(why).c_str());
}

void PageBridge::run_on_loop(std::function<void()> work) {
    GMainContext* loop = g_main_context_default();
    // On the loop's own thread the work has finished when this returns; callers elsewhere cannot
    // count on that.
    if (g_main_context_is_owner(loop)) {
        work();
        return;
    }
    // The source owns this copy, and its destroy notify frees it even if the source is removed
    // before running.
    auto* queued = new std::function<void()>(std::move(work));
    g_main_context_invoke_full(
        loop, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        queued, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

WindowBackend* PageBridge::page_window() {
    // The view goes with the window when it is closed.
    return window_ != nullptr && window_->web_view() != nullptr ? window_ : nullptr;
}

void PageBridge::open_address(std::string address, PendingRequest done) {
    // The request is answered from this callback, with the error's message on failure and null on
    // success.
    open_with_default_handler(address, [done = std::move(done)](Result<void> opened) {
        if (!opened) return done.reject(opened.error().message);
        done.resolve(nullptr);
    });
}

void PageBridge::bar_laid_out(std::string_view report) {
    if (window_ != nullptr) window_->bar_laid_out(report);
}

}  // namespace lorvane::shell::gtk
