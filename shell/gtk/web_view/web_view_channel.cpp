/*
 * Carries text both ways between the shell's PageChannel and the page in a WebKitGTK view. The
 * constructor prepares the content manager with the bridge script and the message handler, and the
 * view has to be made with that manager before attach() is given it. A page message passes through
 * on_message() to receive(), whose answer settles the page's pending reply; deliver() goes the
 * other way by running a script in the view.
 */
#include "web_view/web_view_channel.hpp"

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "web_view/bridge_script.hpp"
#include "web_view/page_scheme.hpp"

namespace lorvane::shell::gtk {
namespace {

// The signal detail in the constructor spells this name out again; were the two to differ, page
// messages would not reach on_message().
constexpr const char* handler_name = "lorvane";

struct UserScriptUnref {
    void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
};
using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptUnref>;

struct ReplyUnref {
    void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};
using ReplyPtr = std::unique_ptr<WebKitScriptMessageReply, ReplyUnref>;

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
    auto* channel = static_cast<PageChannel*>(data);
    if (!jsc_value_is_string(message)) {
        webkit_script_message_reply_return_error_message(reply, "bridge messages are text");
        return TRUE;
    }
    GCharPtr text(jsc_value_to_string(message));
    auto context =
        std::make_shared<GObjectPtr<JSCContext>>(GObjectPtr<JSCContext>::add_ref(jsc_value_get_context(message)));
    // The answer may come after this handler has returned, so the callback holds its own
    // references to the reply and the context. ReplyPtr is move-only; the shared_ptr around it
    // keeps the lambda copyable.
    auto held = std::make_shared<ReplyPtr>(webkit_script_message_reply_ref(reply));
    channel->receive(text.get(), [held, context](std::string answer) {
        auto value = GObjectPtr<JSCValue>::adopt(jsc_value_new_string(context->get(), answer.c_str()));
        webkit_script_message_reply_return_value(held->get(), value.get());
    });
    // TRUE tells WebKit that the reply is taken care of, now or later.
    return TRUE;
}

}  // namespace

WebViewChannel::WebViewChannel(PageChannel& channel) : channel_(channel) {
    content_manager_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    const std::string allow = std::string(page_origin) + "/*";
    const char* allow_list[] = {allow.c_str(), nullptr};
    UserScriptPtr script(webkit_user_script_new(std::string(bridge_script_source).c_str(),
                                                WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr));
    webkit_user_content_manager_add_script(content_manager_.get(), script.get());
    webkit_user_content_manager_register_script_message_handler_with_reply(content_manager_.get(), handler_name,
                                                                           nullptr);
    g_signal_connect(content_manager_.get(), "script-message-with-reply-received::lorvane", G_CALLBACK(on_message),
                     &channel_);
}

WebViewChannel::~WebViewChannel() {
    // Matched by &channel_, the data this handler was connected with; detach() matches by this
    // instead, as the view's handler does.
    if (content_manager_) g_signal_handlers_disconnect_by_data(content_manager_.get(), &channel_);
    detach();
}

void WebViewChannel::detach() {
    if (view_ == nullptr) return;
    g_signal_handlers_disconnect_by_data(view_, this);
    // Without this, GLib would write null through the address of view_ when the view dies, even
    // after this object is gone.
    g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
    view_ = nullptr;
}

void WebViewChannel::attach(WebKitWebView* view) {
    detach();
    view_ = view;
    g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view_));
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                         auto* self = static_cast<WebViewChannel*>(data);
                         if (event == WEBKIT_LOAD_COMMITTED) self->channel_.page_changed();
                         if (event == WEBKIT_LOAD_FINISHED) g_debug("page load finished");
                     }),
                     this);
}

void WebViewChannel::deliver(std::string_view message) {
    if (view_ == nullptr) return;
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&builder, "{sv}", "message", g_variant_new_string(std::string(message).c_str()));
    // The web view copies the arguments and leaves their floating reference alone: ours to drop.
    const GVariantPtr arguments = take_variant(g_variant_builder_end(&builder));
    // The text travels as an argument named message, not as part of the script, so quotes in it
    // need no escaping. A document that has not defined the function drops it.
    webkit_web_view_call_async_javascript_function(
        view_, "if (window.__lorvane_deliver__) window.__lorvane_deliver__(message);", -1, arguments.get(), nullptr,
        nullptr, nullptr, nullptr, nullptr);
}

}  // namespace lorvane::shell::gtk
