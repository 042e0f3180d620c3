#pragma once

// The shell's end of the page bridge on Windows: it takes the view's messages through the
// token gate to the platform-free router, and carries out what the router asks of this
// platform (window operations, hot keys, opening addresses, events, start at login, host
// commands). Lives on the loop thread.

#include <memory>
#include <string>

#include "hot_keys.hpp"
#include "lorvane/shell/app.hpp"
#include "lorvane/shell/bridge_gate.hpp"
#include "lorvane/shell/bridge_router.hpp"
#include "lorvane/shell/config.hpp"
#include "lorvane/shell/shortcut_registry.hpp"
#include "lorvane/shell/start_at_login.hpp"
#include "message_window.hpp"
#include "page_view.hpp"

namespace lorvane::shell::win32 {

class MainWindow;

class PageBridge : public PageServices, public PageChannel {
public:
    PageBridge(const AppContext& context, App& app, const CommandHandler& command_handler, StartAtLogin* start_at_login,
               MessageWindow& loop);
    PageBridge(const PageBridge&) = delete;
    PageBridge& operator=(const PageBridge&) = delete;

    // Binds the bridge to the window whose page it serves.
    void attach(MainWindow& window) { window_ = &window; }
    HotKeys& hot_keys() { return hot_keys_; }

    // PageChannel
    void receive(std::string_view text, std::function<void(std::string)> reply) override;
    void page_changed() override;

    // PageServices
    void window_op(Operation op, const nlohmann::json& args, Done done) override;
    void open_url(std::string address, Done done) override;
    void shortcut_op(Operation op, const nlohmann::json& args, Done done) override;
    void event_op(Operation op, const nlohmann::json& args, Done done) override;
    void host_command(std::string name, const nlohmann::json& args, Done done) override;
    void start_at_login_op(Operation op, Done done) override;

private:
    void push(std::string_view kind, const nlohmann::json& payload);

    App& app_;
    std::string window_label_;
    const UrlScope* url_scope_;
    const CommandHandler& command_handler_;
    StartAtLogin* start_at_login_;
    MessageWindow& loop_;
    BridgeRouter router_;
    BridgeGate gate_;
    HotKeys hot_keys_;
    ShortcutRegistry shortcut_registry_;
    MainWindow* window_ = nullptr;
};

}  // namespace lorvane::shell::win32
