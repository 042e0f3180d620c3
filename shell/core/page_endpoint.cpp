#include "lorvane/shell/page_endpoint.hpp"

#include <utility>

#include "lorvane/project_facts.hpp"
#include "lorvane/shell/bar_outline.hpp"
#include "lorvane/shell/bridge_protocol.hpp"

namespace lorvane::shell {

PageEndpoint::PageEndpoint(const PageEndpointSetup& setup, ShortcutBackend& hot_keys, PagePlatform& platform)
    : app_(setup.app),
      window_label_(setup.context.window.label),
      command_handler_(setup.command_handler),
      start_at_login_(setup.start_at_login),
      platform_(platform),
      router_(RouterConfig{.rules = setup.context.access_rules,
                           .scope = setup.context.url_scope,
                           .window_label = setup.context.window.label,
                           .app_name = setup.context.identity.product_name,
                           .app_version = setup.context.identity.version,
                           .shell_version = project_version,
                           .allowed_programs = setup.context.allowed_programs},
              *this),
      shortcut_registry_(hot_keys) {}

void PageEndpoint::receive(std::string_view text, std::function<void(std::string)> reply) {
    // The web view is called on the loop thread only, whatever thread a service answered on.
    auto on_loop = [&platform = platform_, reply = std::move(reply)](std::string answer) {
        platform.run_on_loop([reply, answer = std::move(answer)] { reply(answer); });
    };
    auto admitted = gate_.admit(text);
    if (auto* answer = std::get_if<BridgeGate::Answer>(&admitted)) return on_loop(std::move(answer->text));
    const std::string_view request = std::get<BridgeGate::Admitted>(admitted).request;
    if (request.starts_with(bar_outline_message)) {
        platform_.bar_laid_out(request.substr(bar_outline_message.size()));
        return on_loop("null");
    }
    router_.handle(request, std::move(on_loop));
}

namespace {

// Presses kept for a renewed page beyond these would only be a page that never comes asking.
constexpr std::size_t max_presses_while_renewing = 4;

}  // namespace

void PageEndpoint::page_changed() {
    // A new document must ask for a new token. The old page's hot keys go with it, unless the
    // new one is the same page renewed, which will ask for the same keys.
    gate_.new_page();
    if (!renewing_) shortcut_registry_.clear();
}

void PageEndpoint::page_renewing() {
    renewing_ = true;
    gate_.new_page();
}

void PageEndpoint::hot_key_pressed(std::string_view canonical) {
    if (renewing_) {
        if (presses_while_renewing_.size() < max_presses_while_renewing)
            presses_while_renewing_.emplace_back(canonical);
        return;
    }
    const std::string* text = shortcut_registry_.page_text(canonical);
    if (text == nullptr) return;
    push("shortcut", {{"shortcut", *text}, {"state", "Pressed"}});
}

void PageEndpoint::press_from_command() {
    if (renewing_) {
        command_press_waiting_ = true;
        return;
    }
    const std::string* text = shortcut_registry_.command_press_text();
    if (text == nullptr) {
        command_press_waiting_ = true;
        return;
    }
    command_press_waiting_ = false;
    platform_.command_press_delivered();
    push("shortcut", {{"shortcut", *text}, {"state", "Pressed"}});
}

void PageEndpoint::registration_ended(const Result<nlohmann::json>& result) {
    if (std::exchange(renewing_, false)) {
        // The renewed page is in place, with its handler.
        for (const std::string& canonical : std::exchange(presses_while_renewing_, {})) hot_key_pressed(canonical);
    }
    if (!result && !told_hot_key_refused_) {
        told_hot_key_refused_ = true;
        platform_.hot_key_refused(result.error().message);
    }
    if (command_press_waiting_) press_from_command();
}

void PageEndpoint::push(std::string_view kind, const nlohmann::json& payload) {
    // The event travels as data, never as code.
    platform_.deliver(encode_event(kind, payload));
}

void PageEndpoint::window_op(Operation op, const nlohmann::json& args, Done done) {
    WindowBackend* window = platform_.page_window();
    if (window == nullptr) return done(make_error("window not found: " + window_label_));
    done(run_window_operation(*window, op, args));
}

void PageEndpoint::open_url(std::string address, Done done) {
    platform_.open_address(std::move(address), std::move(done));
}

void PageEndpoint::shortcut_op(Operation op, const nlohmann::json& args, Done done) {
    if (op != Operation::ShortcutRegister && op != Operation::ShortcutRegisterAll) {
        return shortcut_registry_.run(op, args, std::move(done));
    }
    shortcut_registry_.run(op, args, [this, done = std::move(done)](Result<nlohmann::json> result) {
        const Result<nlohmann::json> outcome = result;
        done(std::move(result));
        // After the answer, so that a press made now finds the page's handler in place.
        registration_ended(outcome);
    });
}

void PageEndpoint::event_op(Operation op, const nlohmann::json& args, Done done) {
    run_event_operation(
        op, args, [this](std::string_view kind, const nlohmann::json& payload) { push(kind, payload); },
        std::move(done));
}

void PageEndpoint::host_command(std::string name, const nlohmann::json&, Done done) {
    if (!command_handler_) return done(make_error("command " + name + " not found"));
    command_handler_(app_, name, std::move(done));
}

void PageEndpoint::start_at_login_op(Operation op, Done done) {
    if (start_at_login_ == nullptr) return done(make_error("start at login is not set up"));
    done(run_start_at_login_operation(*start_at_login_, op));
}

}  // namespace lorvane::shell
