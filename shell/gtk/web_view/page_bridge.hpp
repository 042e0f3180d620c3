#pragma once

// GTK's half of the page bridge: the web view's channel, the hot keys of this display and the
// platform calls behind the page's services. What the page may do and how each request is
// carried out is the core's `PageEndpoint`.

#include <cstdint>
#include <memory>
#include <string>

#include "lorvane/shell/page_endpoint.hpp"
#include "web_view/web_view_channel.hpp"

namespace lorvane::shell::gtk {

class HotKeys;
class MainWindow;

class PageBridge : public PagePlatform {
public:
    explicit PageBridge(const PageEndpointSetup& setup);
    ~PageBridge() override;
    PageBridge(const PageBridge&) = delete;
    PageBridge& operator=(const PageBridge&) = delete;

    WebKitUserContentManager* content_manager() const { return channel_.content_manager(); }
    // Binds the bridge to the window whose page it serves.
    void attach(MainWindow& window);
    // Around a renewal of the window's web view (MainWindow::renew_web_view): before, the page's
    // hot keys are kept for the page that comes back; after, the channel serves the new view.
    void page_renewing() { endpoint_.page_renewing(); }
    void web_view_renewed();
    // A press of the hot key asked for by the toggle command (see
    // PageEndpoint::press_from_command). `time`: the X time of the user's input, 0 when unknown.
    void press_from_command(std::uint32_t time);
    // The X time of the latest hot-key press while it is recent enough to be what the window
    // is being raised for; 0 otherwise.
    std::uint32_t last_hot_key_time() const;

    // PagePlatform
    void deliver(std::string_view message) override { channel_.deliver(message); }
    void run_on_loop(std::function<void()> work) override;
    WindowBackend* page_window() override;
    void open_address(std::string address, PendingRequest done) override;
    void bar_laid_out(std::string_view report) override;
    void command_press_delivered() override;
    void hot_key_refused(std::string_view why) override;

private:
    std::unique_ptr<HotKeys> hot_keys_;
    PageEndpoint endpoint_;
    WebViewChannel channel_{endpoint_};
    MainWindow* window_ = nullptr;
    std::int64_t last_press_at_us_ = 0;  // monotonic clock
    // The X time of the latest press when it came from the command, which the hot keys do
    // not know of; 0 when the latest came from the hot keys.
    std::uint32_t command_press_time_ = 0;
    bool last_press_from_command_ = false;
    std::uint32_t command_time_ = 0;  // of the command's press on its way to the page
};

}  // namespace lorvane::shell::gtk
