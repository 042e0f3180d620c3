#pragma once

// Windows' half of the page bridge: the hot keys, the loop and the platform calls behind the
// page's services. What the page may do and how each request is carried out is the core's
// `PageEndpoint`; the view talks to it as its `PageChannel`. Lives on the loop thread.

#include <string>

#include "hot_keys.hpp"
#include "lorvane/shell/page_endpoint.hpp"
#include "message_window.hpp"

namespace lorvane::shell::win32 {

class MainWindow;

class PageBridge : public PagePlatform {
public:
    PageBridge(const PageEndpointSetup& setup, MessageWindow& loop);
    PageBridge(const PageBridge&) = delete;
    PageBridge& operator=(const PageBridge&) = delete;

    // Binds the bridge to the window whose page it serves.
    void attach(MainWindow& window) { window_ = &window; }
    HotKeys& hot_keys() { return hot_keys_; }
    PageChannel& channel() { return endpoint_; }

    // PagePlatform
    void deliver(std::string_view message) override;
    void run_on_loop(std::function<void()> work) override { loop_.run_on_loop(std::move(work)); }
    WindowBackend* page_window() override;
    void open_address(std::string address, PendingRequest done) override;
    // The bar's outline is for shaping a window on screens that cannot show transparency;
    // Windows always composites, so the window keeps its whole shape.
    void bar_laid_out(std::string_view) override {}

private:
    const UrlScope* url_scope_;
    MessageWindow& loop_;
    HotKeys hot_keys_;
    PageEndpoint endpoint_;
    MainWindow* window_ = nullptr;
};

}  // namespace lorvane::shell::win32
