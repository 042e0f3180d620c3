#include "lorvane/shell/bridge_router.hpp"

#include <algorithm>
#include <exception>

#include "lorvane/shell/bridge_protocol.hpp"

namespace lorvane::shell {
namespace {

using nlohmann::json;

// The request's answer, written back as the page's reply text under the request's id.
PendingRequest answer_for(std::uint64_t id, Reply reply) {
    return PendingRequest([id, reply = std::move(reply)](Result<json> result) {
        reply(result ? encode_ok(id, *result) : encode_error(id, result.error().message));
    });
}

}  // namespace

BridgeRouter::BridgeRouter(RouterConfig config, PageServices& services) : config_(config), services_(services) {}

void BridgeRouter::handle(std::string_view text, Reply reply) {
    auto message = parse_bridge_json(text);
    if (!message) {
        answer_for(0, std::move(reply)).answer(message.error());
        return;
    }
    const PendingRequest answer = answer_for(reply_id_of(*message), std::move(reply));
    auto request = read_bridge_request(*message);
    if (!request) {
        answer.answer(request.error());
        return;
    }
    const std::string& family = request->family;
    const std::string& op = request->op;
    const json& args = request->args;
    auto fail = [&](std::string text) { answer.reject(std::move(text)); };

    try {
        // Host commands and the start-at-login commands are the host's own; the page-access
        // rules govern only the shell's services.
        if (family == host_command_family) {
            services_.host_command(op, args, answer);
            return;
        }
        const OperationEntry* entry = find_operation(family, op);
        if (entry != nullptr && entry->family == Family::Autostart) {
            services_.start_at_login_op(entry->operation, answer);
            return;
        }
        if (family == "autostart") return fail("unknown operation autostart." + op);

        if (config_.rules == nullptr) return fail(family + " is not enabled");
        if (auto allowed = check_page_request(*config_.rules, family, op); !allowed) {
            return answer.answer(allowed.error());
        }
        if (entry == nullptr) return fail("unsupported operation " + family + "." + op);
        if (auto checked = check_arguments(*entry, args); !checked) return answer.answer(checked.error());

        switch (entry->family) {
        case Family::Window:
            if (const auto label = args.find("label");
                label != args.end() && label->get_ref<const std::string&>() != config_.window_label) {
                return fail("window not found: " + label->get<std::string>());
            }
            services_.window_op(entry->operation, args, answer);
            return;
        case Family::Shell:
            switch (entry->operation) {
            case Operation::ShellOpen: {
                std::string url = args.at("url").get<std::string>();
                if (config_.scope == nullptr) return fail("no address may be opened");
                if (auto accepted = check_address(*config_.scope, url); !accepted) {
                    return answer.answer(accepted.error());
                }
                // Every system takes the address as a C string: one with a NUL in it would
                // open as something other than what the scope accepted.
                if (url.find('\0') != std::string::npos) return fail("the address contains a NUL character");
                services_.open_url(std::move(url), answer);
                return;
            }
            case Operation::ShellExecute: {
                const std::string program = args.at("program").get<std::string>();
                const auto& allowed = config_.allowed_programs;
                if (std::find(allowed.begin(), allowed.end(), program) == allowed.end()) {
                    return fail("program not allowed: " + program);
                }
                // No program is ever allowed, so running one is never built.
                return fail("running programs is not supported");
            }
            default:
                // No program may be run, so there is never one to write to or stop.
                return fail("no such program");
            }
        case Family::GlobalShortcut:
            services_.shortcut_op(entry->operation, args, answer);
            return;
        case Family::Event:
            services_.event_op(entry->operation, args, answer);
            return;
        case Family::App:
            if (entry->operation == Operation::AppName) return answer.resolve(std::string(config_.app_name));
            if (entry->operation == Operation::AppVersion) return answer.resolve(std::string(config_.app_version));
            if (entry->operation == Operation::AppShellVersion) {
                return answer.resolve(std::string(config_.shell_version));
            }
            break;
        case Family::Notification:
            // Notifications are never shown, so permission is never granted.
            if (entry->operation == Operation::NotificationIsPermissionGranted) return answer.resolve(false);
            if (entry->operation == Operation::NotificationRequestPermission) return answer.resolve("denied");
            break;
        case Family::Dialog:
        case Family::Autostart:
            break;
        }
        fail("unsupported operation " + family + "." + op);
    } catch (const std::exception& e) {
        fail(std::string("internal error: ") + e.what());
    } catch (...) {
        fail("internal error");
    }
}

void run_event_operation(Operation op, const nlohmann::json& args, const PushToPage& push, PendingRequest done) {
    if (op == Operation::EventEmit) {
        const auto payload = args.contains("payload") ? args.at("payload") : nlohmann::json(nullptr);
        push("event", {{"event", args.at("event")}, {"payload", payload}});
    }
    done(nlohmann::json(nullptr));
}

}  // namespace lorvane::shell
