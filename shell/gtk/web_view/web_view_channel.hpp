#pragma once

// The page's message channel in WebKitGTK: our bridge script put into our page's top frame at
// document start, the page's messages taken from the script-message signal to the shell's
// `PageChannel`, and events handed to the page as arguments of a script call.

#include <string_view>

#include "glib/gobject_ptr.hpp"
#include "lorvane/shell/page_endpoint.hpp"

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace lorvane::shell::gtk {

class WebViewChannel {
public:
    explicit WebViewChannel(PageChannel& channel);
    ~WebViewChannel();
    WebViewChannel(const WebViewChannel&) = delete;
    WebViewChannel& operator=(const WebViewChannel&) = delete;

    // For the web view's construction: the view takes its scripts and messages from here.
    WebKitUserContentManager* content_manager() const { return content_manager_.get(); }
    // The view that the channel's content manager serves: each document it commits is a new page.
    // Attaching another view lets go of the one before.
    void attach(WebKitWebView* view);
    // Hands a message to the page (nothing before a view is attached). Loop thread.
    void deliver(std::string_view message);

private:
    void detach();

    PageChannel& channel_;
    GObjectPtr<WebKitUserContentManager> content_manager_;
    WebKitWebView* view_ = nullptr;
};

}  // namespace lorvane::shell::gtk
