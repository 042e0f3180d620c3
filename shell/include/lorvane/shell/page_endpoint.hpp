#pragma once

// The shell's end of the page bridge, the same on every platform. It owns the token gate, the
// router and the page's hot keys, and carries out the page's services; a backend supplies only
// the platform's half (`PagePlatform`): the way to the page, the loop, the window, opening an
// address, and the keys. Every answer reaches the web view on the loop thread, whichever thread
// a service finished on.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lorvane/shell/app.hpp"
#include "lorvane/shell/bridge_gate.hpp"
#include "lorvane/shell/bridge_router.hpp"
#include "lorvane/shell/config.hpp"
#include "lorvane/shell/shortcut_registry.hpp"
#include "lorvane/shell/start_at_login.hpp"
#include "lorvane/shell/window_backend.hpp"

namespace lorvane::shell {

// The shell's end of the page's message channel, as a web view sees it. Called on the loop
// thread.
class PageChannel {
public:
    virtual ~PageChannel() = default;
    // A message from the page; `reply` takes its answer, exactly once, on the loop thread.
    virtual void receive(std::string_view text, std::function<void(std::string)> reply) = 0;
    // A new document is in the view.
    virtual void page_changed() = 0;
};

// What a backend does for the endpoint.
class PagePlatform {
public:
    virtual ~PagePlatform() = default;
    // Hands an event to the page, as JSON text; nothing when no page is there. Loop thread.
    virtual void deliver(std::string_view message) = 0;
    // Runs `work` on the loop thread: at once when called there, else queued to it.
    virtual void run_on_loop(std::function<void()> work) = 0;
    // The window the page lives in; nullptr while there is none.
    virtual WindowBackend* page_window() = 0;
    // Hands an address the scope accepted to the desktop's default handler.
    virtual void open_address(std::string address, PendingRequest done) = 0;
    // The bridge script's report of where the page laid out the bar (bar_outline.hpp).
    virtual void bar_laid_out(std::string_view report) = 0;
    // A press asked for by command has just reached the page.
    virtual void command_press_delivered() {}
    // The desktop refused the hot key the page asked for (`why`); said once per process.
    virtual void hot_key_refused(std::string_view why) { (void)why; }
};

// What the host gives every page endpoint.
struct PageEndpointSetup {
    const AppContext& context;
    App& app;
    const CommandHandler& command_handler;
    StartAtLogin* start_at_login = nullptr;  // nullptr: the page's start-at-login requests fail
};

class PageEndpoint : public PageChannel, private PageServices {
public:
    PageEndpoint(const PageEndpointSetup& setup, ShortcutBackend& hot_keys, PagePlatform& platform);
    PageEndpoint(const PageEndpoint&) = delete;
    PageEndpoint& operator=(const PageEndpoint&) = delete;

    // PageChannel
    void receive(std::string_view text, std::function<void(std::string)> reply) override;
    void page_changed() override;

    // A combination that `hot_keys` holds was pressed (its canonical text). Loop thread.
    void hot_key_pressed(std::string_view canonical);
    // A press of the hot key asked for from outside the desktop's hot keys (a command the user
    // bound to a key of the desktop's own): the page gets the same event as from the key, under
    // the first accelerator it asked for, whether or not the desktop gave it that key. Made as
    // soon as the page has asked, when it has not yet. Loop thread.
    void press_from_command();
    // The same page is about to come back in a fresh web view, the old one going with its
    // document. Its hot keys stay held across the gap, so that no other program gets them, and
    // presses made before the fresh page has asked for its keys again wait for it and then reach
    // it in order, instead of reaching no page. Loop thread.
    void page_renewing();

private:
    // PageServices
    void window_op(Operation op, const nlohmann::json& args, Done done) override;
    void open_url(std::string address, Done done) override;
    void shortcut_op(Operation op, const nlohmann::json& args, Done done) override;
    void event_op(Operation op, const nlohmann::json& args, Done done) override;
    void host_command(std::string name, const nlohmann::json& args, Done done) override;
    void start_at_login_op(Operation op, Done done) override;

    void push(std::string_view kind, const nlohmann::json& payload);
    void registration_ended(const Result<nlohmann::json>& result);

    App& app_;
    std::string window_label_;
    const CommandHandler& command_handler_;
    StartAtLogin* start_at_login_;
    PagePlatform& platform_;
    BridgeRouter router_;
    BridgeGate gate_;
    ShortcutRegistry shortcut_registry_;
    bool command_press_waiting_ = false;  // a command's press came before the page asked for its key
    // From page_renewing() until the fresh page has asked for its keys: the hot keys pressed
    // meanwhile (canonical texts), oldest first.
    bool renewing_ = false;
    std::vector<std::string> presses_while_renewing_;
    bool told_hot_key_refused_ = false;
};

}  // namespace lorvane::shell
