/*
 * Builds the web view's widget: the settings are filled first, the view is created with them and
 * with the caller's context and content manager, and the signal handlers are connected last,
 * before the caller can load anything. Navigation passes through decide_policy, which asks
 * is_own_page; the other handlers turn down new views, script dialogs and the context menu. The
 * handlers are given no data, so they need no cleanup beyond the view's own end.
 */
#include "web_view/web_view.hpp"

#include <webkit2/webkit2.h>

#include <string_view>

#include "glib/gobject_ptr.hpp"
#include "web_view/page_scheme.hpp"
#include "web_view/request_filter.hpp"

namespace lorvane::shell::gtk {
namespace {

bool is_own_page(std::string_view uri) {
    // Whole-string matches: any other about: address goes on to the origin check.
    if (uri == "about:blank" || uri == "about:srcdoc") return true;  // empty frames of our own page
    return is_page_address(uri);
}

// The page may go nowhere but our own origin, and may open no windows.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    // Refused whatever the address, even one of our own.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // FALSE leaves the decision to WebKit's default handling; TRUE says it was made here, so each
    // refusal calls ignore before returning it.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A request without an address is refused like a foreign one.
    if (uri != nullptr && is_own_page(uri)) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

}  // namespace

GtkWidget* make_web_view(const WindowSettings& settings, WebKitWebContext* web_context,
                         WebKitUserContentManager* content_manager, PaintPath paint_path) {
    // The view takes its own reference to the settings, so ours can go when this function returns.
    auto owned_settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
    WebKitSettings* web_settings = owned_settings.get();
    webkit_settings_set_enable_developer_extras(web_settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(web_settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(web_settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(web_settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(web_settings, TRUE);
    // Composited where a GPU makes it cheap; otherwise painted without compositing.
    webkit_settings_set_hardware_acceleration_policy(web_settings, paint_path == PaintPath::Composited
                                                                       ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                                       : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_back_forward_navigation_gestures(web_settings, FALSE);
    // The bar draws no 3D, plays nothing and never goes back a page: each of these would only
    // load code and keep memory.
    webkit_settings_set_enable_webgl(web_settings, FALSE);
    webkit_settings_set_enable_webaudio(web_settings, FALSE);
    webkit_settings_set_enable_media(web_settings, FALSE);
    webkit_settings_set_enable_media_stream(web_settings, FALSE);
    webkit_settings_set_enable_mediasource(web_settings, FALSE);
    webkit_settings_set_enable_encrypted_media(web_settings, FALSE);
    webkit_settings_set_enable_page_cache(web_settings, FALSE);
    // Done before the view exists, so no load can start with these still on.
    close_connections_ahead_of_requests(web_settings);
    // The context and the content manager can be set only while the view is constructed, hence the
    // property list, which the null ends. The new widget's reference is floating: the container it
    // is put into takes it over.
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                              content_manager, "settings", web_settings, nullptr));
    if (view == nullptr) return nullptr;
    // Without this the view fills in an opaque background wherever the page paints none; alpha 0
    // lets what lies behind show through.
    if (settings.transparent) {
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &clear);
    }
    g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
    // Null means that no view is made for a window the page asks for, a second stop behind
    // decide_policy.
    g_signal_connect(
        view, "create",
        G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }), nullptr);
    // Dialogs never show; the bridge script already turns alert and confirm into refused requests.
    g_signal_connect(view, "script-dialog",
                     G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog*, gpointer) -> gboolean { return TRUE; }),
                     nullptr);
    // TRUE tells WebKit the menu has been dealt with, so none is shown.
    g_signal_connect(view, "context-menu",
                     G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                    gpointer) -> gboolean { return TRUE; }),
                     nullptr);
    return view;
}

}  // namespace lorvane::shell::gtk
