#pragma once

// Routes a page's bridge message to the service that carries it out and answers it exactly
// once. Platform-free: each backend supplies the services; the router decides what the page
// may do, checks the arguments against the operations table and writes every outcome back.

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lorvane/shell/access_rules.hpp"
#include "lorvane/shell/app.hpp"
#include "lorvane/shell/bridge_operations.hpp"
#include "lorvane/shell/result.hpp"
#include "lorvane/shell/url_scope.hpp"

namespace lorvane::shell {

// Receives the reply text for the page. Called exactly once per handled message.
using Reply = std::function<void(std::string json_text)>;

// What a backend does for the page. Every call answers through `done` exactly once, from any
// thread; a `done` dropped without being called answers the page with an error. The backend's
// `Reply` carries the answer onto its event-loop thread before it touches the web view, so a
// service may finish its work wherever it runs.
class PageServices {
public:
    using Done = PendingRequest;
    virtual ~PageServices() = default;
    // Honoured window operations, arguments already checked.
    virtual void window_op(Operation op, const nlohmann::json& args, Done done) = 0;
    virtual void open_url(std::string address, Done done) = 0;  // already checked against the scope
    virtual void shortcut_op(Operation op, const nlohmann::json& args, Done done) = 0;
    virtual void event_op(Operation op, const nlohmann::json& args, Done done) = 0;
    virtual void host_command(std::string name, const nlohmann::json& args, Done done) = 0;
    virtual void start_at_login_op(Operation op, Done done) = 0;  // enable / disable / is_enabled
};

// The event family, the same on every backend: emit hands the page its event with the payload
// (null when there is none); listening needs nothing of the shell, as the bridge script keeps
// the page's listeners.
using PushToPage = std::function<void(std::string_view kind, const nlohmann::json& payload)>;
void run_event_operation(Operation op, const nlohmann::json& args, const PushToPage& push, PendingRequest done);

struct RouterConfig {
    const PageAccessRules* rules = nullptr;  // nullptr: no family is enabled
    const UrlScope* scope = nullptr;         // nullptr: no address may be opened
    std::string_view window_label;           // the one window the page can address
    std::string_view app_name;
    std::string_view app_version;
    std::string_view shell_version;
    std::span<const std::string_view> allowed_programs;  // programs the page may run
};

class BridgeRouter {
public:
    BridgeRouter(RouterConfig config, PageServices& services);

    // Parses `text` and answers it through `reply`. Never throws; holds no state between
    // messages, so it may be called from several threads.
    void handle(std::string_view text, Reply reply);

private:
    RouterConfig config_;
    PageServices& services_;
};

}  // namespace lorvane::shell
