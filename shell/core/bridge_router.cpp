#include "lorvane/shell/bridge_router.hpp"

#include <atomic>
#include <exception>
#include <memory>

#include "lorvane/shell/bridge_protocol.hpp"

namespace lorvane::shell {
namespace {

using nlohmann::json;

// The one answer a message gets. Shared by every copy of the `done` handed to a service:
// the first result wins, later ones are ignored, and if the last copy goes away unanswered
// the page is told so instead of waiting for ever.
class Answer {
public:
    Answer(std::uint64_t id, Reply reply) : id_(id), reply_(std::move(reply)) {}
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;
    ~Answer() { send(make_error("request dropped without an answer")); }

    void send(const Result<json>& result) noexcept {
        if (sent_.exchange(true)) return;
        try {
            reply_(result ? encode_ok(id_, *result) : encode_error(id_, result.error().message));
        } catch (...) {
            // The reply channel failed; there is nobody left to tell.
        }
    }

private:
    std::uint64_t id_;
    Reply reply_;
    std::atomic<bool> sent_{false};
};

PageServices::Done done_for(const std::shared_ptr<Answer>& answer) {
    return [answer](Result<json> result) { answer->send(result); };
}

}  // namespace

BridgeRouter::BridgeRouter(RouterConfig config, PageServices& services) : config_(config), services_(services) {}

void BridgeRouter::handle(std::string_view text, Reply reply) {
    auto message = parse_bridge_json(text);
    if (!message) {
        auto answer = std::make_shared<Answer>(0, std::move(reply));
        answer->send(message.error());
        return;
    }
    auto answer = std::make_shared<Answer>(reply_id_of(*message), std::move(reply));
    auto request = read_bridge_request(*message);
    if (!request) {
        answer->send(request.error());
        return;
    }
    const std::string& family = request->family;
    const std::string& op = request->op;
    const json& args = request->args;
    auto fail = [&](std::string text) { answer->send(make_error(std::move(text))); };

    try {
        // Host commands and the start-at-login commands are the host's own; the page-access
        // rules govern only the shell's services.
        if (family == "command") {
            services_.host_command(op, args, done_for(answer));
            return;
        }
        if (family == "autostart") {
            if (op != "enable" && op != "disable" && op != "is_enabled") return fail("unknown operation autostart." + op);
            services_.start_at_login_op(op, done_for(answer));
            return;
        }

        if (config_.rules == nullptr) return fail(family + " is not enabled");
        if (auto allowed = check_page_request(*config_.rules, family, op); !allowed) {
            return answer->send(allowed.error());
        }

        if (family == "window") {
            if (const auto label = args.find("label"); label != args.end()) {
                if (!label->is_string()) return fail("argument 'label' must be a string");
                if (label->get_ref<const std::string&>() != main_window_label) {
                    return fail("window not found: " + label->get<std::string>());
                }
            }
            services_.window_op(op, args, done_for(answer));
            return;
        }
        if (family == "shell") {
            if (op == "open") {
                auto url = string_arg(args, "url");
                if (!url) return answer->send(url.error());
                if (config_.scope == nullptr) return fail("no address may be opened");
                if (auto accepted = check_address(*config_.scope, *url); !accepted) {
                    return answer->send(accepted.error());
                }
                services_.open_url(std::move(url).value(), done_for(answer));
                return;
            }
            // No program may be run, so there is never one to write to or stop.
            if (op == "execute") {
                auto program = string_arg(args, "program");
                return fail(program ? "program not allowed: " + *program : "program not allowed");
            }
            if (op == "stdin_write" || op == "kill") return fail("no such program");
        } else if (family == "global_shortcut") {
            services_.shortcut_op(op, args, done_for(answer));
            return;
        } else if (family == "event") {
            services_.event_op(op, args, done_for(answer));
            return;
        } else if (family == "app") {
            if (op == "name") return answer->send(json(std::string(config_.app_name)));
            if (op == "version") return answer->send(json(std::string(config_.app_version)));
            if (op == "shell_version") return answer->send(json(std::string(config_.shell_version)));
        } else if (family == "notification") {
            // Notifications are never shown, so permission is never granted.
            if (op == "is_permission_granted") return answer->send(json(false));
            if (op == "request_permission") return answer->send(json("denied"));
        }
        fail("unsupported operation " + family + "." + op);
    } catch (const std::exception& e) {
        fail(std::string("internal error: ") + e.what());
    } catch (...) {
        fail("internal error");
    }
}

}  // namespace lorvane::shell
