/*
 * Carries messages between the page's script and the native shell. A script message reaches
 * receive(), where the gate either answers it or lets its request through; bar outlines then go to
 * the window and other requests to the router, which calls the service methods here, and the
 * answer returns to the page as text on the loop thread. In the other direction push() delivers
 * events by calling a function in the page. Hot-key presses and toggle commands share the press
 * state that last_hot_key_time() reads. Until attach() has supplied the window, window operations
 * fail and events are dropped.
 */
#include "page_bridge.hpp"

#include <webkit2/webkit2.h>

#include "bridge_script.hpp"
#include "gobject_ptr.hpp"
#include "hot_keys.hpp"
#include "lorvane/project_facts.hpp"
#include "lorvane/shell/bar_outline.hpp"
#include "lorvane/shell/bridge_protocol.hpp"
#include "main_window.hpp"
#include "page_scheme.hpp"
#include "url_opener.hpp"

namespace lorvane::shell::gtk {
namespace {

// The signal connected in the constructor repeats this name as its detail, after the "::", so the
// two must change together or no message arrives.
constexpr const char* handler_name = "lorvane";

// A summon's requests reach us within a few tens of milliseconds of its press; a press older
// than this belongs to no window request now (a later one may come from the tray menu).
constexpr std::int64_t press_still_current_us = 1'000'000;

struct UserScriptUnref {
    void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
};
using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptUnref>;

struct ReplyUnref {
    void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};
using ReplyPtr = std::unique_ptr<WebKitScriptMessageReply, ReplyUnref>;

// Runs `work` on the thread of the default main context: at once when called there, else
// queued to it.
void on_loop_thread(std::function<void()> work) {
    GMainContext* loop = g_main_context_default();
    if (g_main_context_is_owner(loop)) {
        work();
        return;
    }
    // The heap copy is freed by the destroy notify rather than by the callback, so it goes away
    // even if the source is destroyed before it has run.
    auto* queued = new std::function<void()>(std::move(work));
    g_main_context_invoke_full(
        loop, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        queued, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

Result<nlohmann::json> done_null(Result<void> result) {
    if (!result) return result.error();
    return nlohmann::json(nullptr);
}

}  // namespace

// The router receives *this while the members declared after it, such as window_ and shortcuts_,
// do not exist yet, so it must not call back during construction. `app` and `command_handler` are
// kept by reference and must outlive the bridge.
PageBridge::PageBridge(const AppContext& context, App& app, const CommandHandler& command_handler,
                       StartAtLogin* start_at_login)
    : app_(app),
      window_label_(context.window.label),
      command_handler_(command_handler),
      start_at_login_(start_at_login),
      router_(RouterConfig{.rules = context.access_rules,
                           .scope = context.url_scope,
                           .window_label = context.window.label,
                           .app_name = context.identity.product_name,
                           .app_version = context.identity.version,
                           .shell_version = project_version,
                           .allowed_programs = context.allowed_programs},
              *this) {
    shortcuts_ = make_hot_keys([this](const std::string& canonical, std::uint32_t) { on_hot_key(canonical); },
                               // A press while the window is minimised restores it.
                               [this] { return window_ != nullptr && window_->is_minimized(); });
    // The registry works on the hot keys by reference; being declared after them, it is destroyed
    // before them.
    shortcut_registry_ = std::make_unique<ShortcutRegistry>(*shortcuts_);

    content_manager_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    const std::string allow = std::string(page_origin) + "/*";
    const char* allow_list[] = {allow.c_str(), nullptr};
    UserScriptPtr script(webkit_user_script_new(std::string(bridge_script_source).c_str(),
                                                WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr));
    webkit_user_content_manager_add_script(content_manager_.get(), script.get());
    webkit_user_content_manager_register_script_message_handler_with_reply(content_manager_.get(), handler_name,
                                                                           nullptr);
    g_signal_connect(content_manager_.get(), "script-message-with-reply-received::lorvane",
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer data) -> gboolean {
                         auto* self = static_cast<PageBridge*>(data);
                         if (!jsc_value_is_string(message)) {
                             webkit_script_message_reply_return_error_message(reply, "bridge messages are text");
                             return TRUE;
                         }
                         GCharPtr text(jsc_value_to_string(message));
                         auto context = std::make_shared<GObjectPtr<JSCContext>>(
                             GObjectPtr<JSCContext>::add_ref(jsc_value_get_context(message)));
                         // WebKit's reference to the reply ends with this handler, but a service
                         // may answer later, so we hold our own. It sits in a shared_ptr because
                         // std::function needs a copyable callable and a unique_ptr is not one.
                         // Returning TRUE below tells WebKit that the reply is being taken care
                         // of.
                         auto held = std::make_shared<ReplyPtr>(webkit_script_message_reply_ref(reply));
                         self->receive(text.get(), [held, context](std::string answer) {
                             // WebKit is called on the loop thread only, whatever thread a
                             // service answered on.
                             on_loop_thread([held, context, answer = std::move(answer)] {
                                 auto value =
                                     GObjectPtr<JSCValue>::adopt(jsc_value_new_string(context->get(), answer.c_str()));
                                 webkit_script_message_reply_return_value(held->get(), value.get());
                             });
                         });
                         return TRUE;
                     }),
                     this);
}

PageBridge::~PageBridge() {
    // The handler carries a bare `this`, and the content manager is reference counted, so it may
    // live on after the bridge.
    if (content_manager_) g_signal_handlers_disconnect_by_data(content_manager_.get(), this);
}

void PageBridge::attach(MainWindow& window) {
    window_ = &window;
    shortcuts_->hold_keys_for(window.widget());
    g_signal_connect(window.web_view(), "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                         auto* self = static_cast<PageBridge*>(data);
                         // The reset belongs to the commit, not to the finish: by then the new
                         // page's scripts may already have registered hot keys, and clearing would
                         // take them away again.
                         if (event == WEBKIT_LOAD_COMMITTED) self->page_changed();
                         if (event == WEBKIT_LOAD_FINISHED) g_debug("page load finished");
                     }),
                     this);
}

std::uint32_t PageBridge::last_hot_key_time() const {
    // Zero in last_press_at_us_ means no press yet. A press 300 ms ago (300,000 us) still counts;
    // one 1.5 s ago gives 0, so an old input time is not used to raise the window.
    if (last_press_at_us_ == 0 || g_get_monotonic_time() - last_press_at_us_ > press_still_current_us) return 0;
    return last_press_from_command_ ? command_press_time_ : shortcuts_->last_press_time();
}

// A pending command press is deliberately left alone here, so one that arrived before this
// document was loaded can still be delivered to it.
void PageBridge::page_changed() {
    // A new document: the old page's hot keys go, and the new one must ask for a new token.
    shortcut_registry_->clear();
    gate_.new_page();
}

void PageBridge::receive(std::string_view text, std::function<void(std::string)> reply) {
    auto admitted = gate_.admit(text);
    if (auto* answer = std::get_if<BridgeGate::Answer>(&admitted)) return reply(std::move(answer->text));
    // A view that must not be used after this call, since the message text is freed when the
    // signal handler returns; whatever a service needs later has to be copied.
    const std::string_view body = std::get<BridgeGate::Admitted>(admitted).request;
    if (body.starts_with(bar_outline_message)) {
        if (window_ != nullptr) window_->bar_laid_out(body.substr(bar_outline_message.size()));
        // Answered even when there is no window, so that the page's call does not stay open.
        reply("null");
        return;
    }
    router_.handle(body, std::move(reply));
}

void PageBridge::push(std::string_view kind, const nlohmann::json& payload) {
    if (window_ == nullptr || window_->web_view() == nullptr) return;
    // The message travels as an argument, never as code.
    const std::string message = encode_event(kind, payload);
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&builder, "{sv}", "message", g_variant_new_string(message.c_str()));
    // The web view copies the arguments and leaves their floating reference alone: ours to drop.
    const GVariantPtr arguments = take_variant(g_variant_builder_end(&builder));
    // The dictionary's "message" entry becomes a variable of that name in the function body. The
    // -1 says the body ends at its NUL. No callback is given, so a failure in the page goes
    // unreported, and the `if` makes the call do nothing in a document without the bridge script.
    webkit_web_view_call_async_javascript_function(
        window_->web_view(), "if (window.__lorvane_deliver__) window.__lorvane_deliver__(message);", -1,
        arguments.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
}

void PageBridge::on_hot_key(const std::string& canonical) {
    last_press_at_us_ = g_get_monotonic_time();
    last_press_from_command_ = false;
    // The desktop reports the canonical accelerator, while the page is told the key in the text it
    // registered. There is none when the page does not hold this key, and then nothing is sent.
    const std::string* text = shortcut_registry_->page_text(canonical);
    if (text == nullptr) return;
    deliver_press(*text);
}

// Before the page has asked for a key there is no text to send, so the time is kept until a
// registration ends. Only the latest is kept: commands with times 5000 and 7000 before that give
// one event, with time 7000.
void PageBridge::press_from_command(std::uint32_t time) {
    const std::string* text = shortcut_registry_->command_press_text();
    if (text == nullptr) {
        pending_command_press_ = time;
        return;
    }
    pending_command_press_.reset();
    // Stamped at delivery, not when the command came in: if the page needed three seconds to load,
    // the window request that follows still falls within the one-second limit.
    last_press_at_us_ = g_get_monotonic_time();
    last_press_from_command_ = true;
    command_press_time_ = time;
    deliver_press(*text);
}

void PageBridge::deliver_press(const std::string& page_text) {
    push("shortcut", {{"shortcut", page_text}, {"state", "Pressed"}});
}

void PageBridge::hot_key_registration_ended(const std::optional<std::string>& refused) {
    if (refused && !told_no_hot_key_) {
        told_no_hot_key_ = true;
        g_printerr(
            "no hot key: %s. Bind the command 'lorvane --toggle' to a key in the desktop's keyboard "
            "settings to summon the bar (lorvane --help says how)\n",
            refused->c_str());
    }
    // Retried even after a refusal, because a command's press does not depend on the desktop
    // granting the key. If the registry still has no text for it, press_from_command() stores the
    // time again.
    if (pending_command_press_) press_from_command(*pending_command_press_);
}

void PageBridge::window_op(Operation op, const nlohmann::json& args, Done done) {
    if (window_ == nullptr || window_->web_view() == nullptr) {
        return done(make_error("window not found: " + window_label_));
    }
    done(run_window_operation(*window_, op, args));
}

void PageBridge::open_url(std::string address, Done done) {
    open_with_default_handler(address, [done = std::move(done)](Result<void> opened) { done(done_null(opened)); });
}

void PageBridge::shortcut_op(Operation op, const nlohmann::json& args, Done done) {
    // Only registrations can give the page its first key or be refused by the desktop, so the
    // other operations need no follow-up.
    if (op != Operation::ShortcutRegister && op != Operation::ShortcutRegisterAll) {
        return shortcut_registry_->run(op, args, std::move(done));
    }
    shortcut_registry_->run(op, args, [this, done = std::move(done)](Result<nlohmann::json> result) {
        std::optional<std::string> refused;
        // The message is copied first, because the next step moves the result away.
        if (!result) refused = result.error().message;
        done(std::move(result));
        // After the answer, so that a press made now finds the page's handler in place.
        hot_key_registration_ended(refused);
    });
}

void PageBridge::event_op(Operation op, const nlohmann::json& args, Done done) {
    run_event_operation(
        op, args, [this](std::string_view kind, const nlohmann::json& payload) { push(kind, payload); },
        std::move(done));
}

// The arguments are ignored: a host command gets only the app and its name.
void PageBridge::host_command(std::string name, const nlohmann::json&, Done done) {
    if (!command_handler_) return done(make_error("command " + name + " not found"));
    command_handler_(app_, name, std::move(done));
}

void PageBridge::start_at_login_op(Operation op, Done done) {
    if (start_at_login_ == nullptr) return done(make_error("start at login is not set up"));
    done(run_start_at_login_operation(*start_at_login_, op));
}

}  // namespace lorvane::shell::gtk
