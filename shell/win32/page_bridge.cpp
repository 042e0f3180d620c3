#include "page_bridge.hpp"

#include <thread>

#include "lorvane/project_facts.hpp"
#include "lorvane/shell/bar_outline.hpp"
#include "lorvane/shell/bridge_protocol.hpp"
#include "main_window.hpp"
#include "url_opener.hpp"

namespace lorvane::shell::win32 {

PageBridge::PageBridge(const AppContext& context, App& app, const CommandHandler& command_handler,
                       StartAtLogin* start_at_login, MessageWindow& loop)
    : app_(app),
      window_label_(context.window.label),
      url_scope_(context.url_scope),
      command_handler_(command_handler),
      start_at_login_(start_at_login),
      loop_(loop),
      router_(RouterConfig{.rules = context.access_rules,
                           .scope = context.url_scope,
                           .window_label = context.window.label,
                           .app_name = context.identity.product_name,
                           .app_version = context.identity.version,
                           .shell_version = project_version,
                           .allowed_programs = context.allowed_programs},
              *this),
      hot_keys_(loop.handle(),
                [this](const std::string& canonical) {
                    const std::string* text = shortcut_registry_.page_text(canonical);
                    if (text != nullptr) push("shortcut", {{"shortcut", *text}, {"state", "Pressed"}});
                }),
      shortcut_registry_(hot_keys_) {}

void PageBridge::receive(std::string_view text, std::function<void(std::string)> reply) {
    // The view is called on the loop thread only, whatever thread a service answered on.
    auto on_loop = [this, reply = std::move(reply)](std::string answer) mutable {
        loop_.run_on_loop([reply, answer = std::move(answer)] { reply(answer); });
    };
    auto admitted = gate_.admit(text);
    if (auto* answer = std::get_if<BridgeGate::Answer>(&admitted)) return on_loop(std::move(answer->text));
    const std::string_view request = std::get<BridgeGate::Admitted>(admitted).request;
    // The bar's outline is for shaping a window on screens that cannot show transparency;
    // Windows always composites, so the window keeps its whole shape.
    if (request.starts_with(bar_outline_message)) return on_loop("null");
    router_.handle(request, std::move(on_loop));
}

void PageBridge::page_changed() {
    // A new document: the old page's hot keys go, and the new one must ask for a new token.
    shortcut_registry_.clear();
    gate_.new_page();
}

void PageBridge::push(std::string_view kind, const nlohmann::json& payload) {
    if (window_ == nullptr || window_->view() == nullptr) return;
    window_->view()->deliver(encode_event(kind, payload));
}

void PageBridge::window_op(Operation op, const nlohmann::json& args, Done done) {
    if (window_ == nullptr) return done(make_error("window not found: " + window_label_));
    done(run_window_operation(*window_, op, args));
}

void PageBridge::open_url(std::string address, Done done) {
    if (url_scope_ == nullptr) return done.reject("url not allowed");
    // The shell may take a while to hand the address on; the loop goes on meanwhile.
    std::thread([scope = url_scope_, address = std::move(address), done = std::move(done)] {
        auto opened = open_address(*scope, address);
        if (!opened) return done.reject(opened.error().message);
        done.resolve(nullptr);
    }).detach();
}

void PageBridge::shortcut_op(Operation op, const nlohmann::json& args, Done done) {
    shortcut_registry_.run(op, args, std::move(done));
}

void PageBridge::event_op(Operation op, const nlohmann::json& args, Done done) {
    run_event_operation(
        op, args, [this](std::string_view kind, const nlohmann::json& payload) { push(kind, payload); },
        std::move(done));
}

void PageBridge::host_command(std::string name, const nlohmann::json&, Done done) {
    if (!command_handler_) return done(make_error("command " + name + " not found"));
    command_handler_(app_, name, std::move(done));
}

void PageBridge::start_at_login_op(Operation op, Done done) {
    if (start_at_login_ == nullptr) return done(make_error("start at login is not set up"));
    done(run_start_at_login_operation(*start_at_login_, op));
}

}  // namespace lorvane::shell::win32
