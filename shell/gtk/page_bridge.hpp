#pragma once

// The web view's end of the page bridge: it puts our bridge script into the page, takes the
// page's messages, hands them to the platform-free router and carries out what the router
// asks of this platform (window operations, hot keys, opening addresses, events, start at
// login, host commands).

#include <memory>
#include <optional>
#include <string>

#include "gobject_ptr.hpp"
#include "lorvane/shell/app.hpp"
#include "lorvane/shell/bridge_gate.hpp"
#include "lorvane/shell/bridge_router.hpp"
#include "lorvane/shell/config.hpp"
#include "lorvane/shell/shortcut_registry.hpp"
#include "lorvane/shell/start_at_login.hpp"

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace lorvane::shell::gtk {

class HotKeys;
class MainWindow;

class PageBridge : public PageServices {
public:
    PageBridge(const AppContext& context, App& app, const CommandHandler& command_handler,
               StartAtLogin* start_at_login);
    ~PageBridge() override;
    PageBridge(const PageBridge&) = delete;
    PageBridge& operator=(const PageBridge&) = delete;

    WebKitUserContentManager* content_manager() const { return content_manager_.get(); }
    // Binds the bridge to the window whose page it serves.
    void attach(MainWindow& window);
    // A press of the hot key asked for from outside the desktop's hot keys (the toggle
    // command): the page gets the same event as from the key, under the first accelerator it
    // asked for, whether or not the desktop gave it that key. Made as soon as the page has
    // asked when it has not yet. `time`: the X time of the user's input, 0 when unknown.
    void press_from_command(std::uint32_t time);
    // The X time of the latest hot-key press while it is recent enough to be what the window
    // is being raised for; 0 otherwise.
    std::uint32_t last_hot_key_time() const;

    // PageServices
    void window_op(Operation op, const nlohmann::json& args, Done done) override;
    void open_url(std::string address, Done done) override;
    void shortcut_op(Operation op, const nlohmann::json& args, Done done) override;
    void event_op(Operation op, const nlohmann::json& args, Done done) override;
    void host_command(std::string name, const nlohmann::json& args, Done done) override;
    void start_at_login_op(Operation op, Done done) override;

    // Used by the signal handlers.
    void receive(std::string_view text, std::function<void(std::string)> reply);
    void page_changed();

private:
    void push(std::string_view kind, const nlohmann::json& payload);
    void on_hot_key(const std::string& canonical);
    void deliver_press(const std::string& page_text);
    void hot_key_registration_ended(const std::optional<std::string>& refused);

    App& app_;
    std::string window_label_;
    const CommandHandler& command_handler_;
    StartAtLogin* start_at_login_;
    BridgeRouter router_;
    GObjectPtr<WebKitUserContentManager> content_manager_;
    MainWindow* window_ = nullptr;
    std::unique_ptr<HotKeys> shortcuts_;
    std::unique_ptr<ShortcutRegistry> shortcut_registry_;
    BridgeGate gate_;
    std::int64_t last_press_at_us_ = 0;  // monotonic clock
    // The X time of the latest press when it came from the command, which the hot keys do
    // not know of; 0 when the latest came from the hot keys.
    std::uint32_t command_press_time_ = 0;
    bool last_press_from_command_ = false;
    // A command's press that came before the page had asked for its key.
    std::optional<std::uint32_t> pending_command_press_;
    bool told_no_hot_key_ = false;
};

}  // namespace lorvane::shell::gtk
