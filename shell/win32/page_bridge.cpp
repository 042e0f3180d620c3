/*
 * Passes shell messages to the window's view and opens addresses on a thread of their own,
 * answering each such request through its PendingRequest.
 */
#include "page_bridge.hpp"

#include <thread>

#include "main_window.hpp"
#include "url_opener.hpp"

namespace lorvane::shell::win32 {

// Members are built in declaration order, so endpoint_ comes after the hot_keys_ it is handed; the
// callback must not run before then.
PageBridge::PageBridge(const PageEndpointSetup& setup, MessageWindow& loop)
    : url_scope_(setup.context.url_scope),
      loop_(loop),
      hot_keys_(loop.handle(), [this](const std::string& canonical) { endpoint_.hot_key_pressed(canonical); }),
      endpoint_(setup, hot_keys_, *this) {}

void PageBridge::deliver(std::string_view message) {
    // Messages are dropped until attach() has run and the window has a view.
    if (window_ == nullptr || window_->view() == nullptr) return;
    window_->view()->deliver(message);
}

WindowBackend* PageBridge::page_window() { return window_; }

void PageBridge::open_address(std::string address, PendingRequest done) {
    if (url_scope_ == nullptr) return done.reject("url not allowed");
    // The shell may take a while to hand the address on; the loop goes on meanwhile.
    std::thread([scope = url_scope_, address = std::move(address), done = std::move(done)] {
        // The thread is detached and holds a bare pointer, so the UrlScope must outlive it.
        auto opened = win32::open_address(*scope, address);
        if (!opened) return done.reject(opened.error().message);
        done.resolve(nullptr);
    }).detach();
}

}  // namespace lorvane::shell::win32
