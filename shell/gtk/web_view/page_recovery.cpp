/*
 * Turns two signals of the web view, the end of its process and a committed load, into one delayed
 * load of `home_`. Both handlers end in reload_later, which keeps at most one timer, its source id
 * in `pending_`. The reload commits in its turn and comes back through on_committed, which lets
 * our own address pass, so a good reload ends the round.
 */
#include "web_view/page_recovery.hpp"

#include <webkit2/webkit2.h>

#include "web_view/page_scheme.hpp"

namespace lorvane::shell::gtk {
namespace {

const char* describe(int reason) {
    switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
        return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
        return "ran out of its memory limit";
    default:
        return "was ended";
    }
}

}  // namespace

PageRecovery::PageRecovery(WebKitWebView* view, std::string home) : view_(view), home_(std::move(home)) {
    g_signal_connect(view_, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
                         static_cast<PageRecovery*>(data)->on_process_ended(reason);
                     }),
                     this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
                         if (event == WEBKIT_LOAD_COMMITTED) {
                             static_cast<PageRecovery*>(data)->on_committed(webkit_web_view_get_uri(view));
                         }
                     }),
                     this);
}

PageRecovery::~PageRecovery() {
    // The timer and the signal handlers hold a bare `this`, so both must go before the object
    // does, while the view still exists.
    if (pending_ != 0) g_source_remove(pending_);
    g_signal_handlers_disconnect_by_data(view_, this);
}

void PageRecovery::on_process_ended(int reason) {
    reload_later(std::string("the web view's process ") + describe(reason));
}

void PageRecovery::on_committed(const char* uri) {
    // A null address counts as having left the page.
    if (uri != nullptr && is_page_address(uri)) return;
    reload_later(std::string("the page left its origin for ") + (uri != nullptr ? uri : "nothing"));
}

void PageRecovery::reload_later(const std::string& why) {
    // An end of the process and a foreign address during one wait share its reload, and `pacing_`
    // is not asked again.
    if (pending_ != 0) return;  // one reload at a time
    const auto wait = pacing_.next_wait(ReloadPacing::Clock::now());
    g_printerr("%s; loading the page again in %lld ms\n", why.c_str(), static_cast<long long>(wait.count()));
    pending_ = g_timeout_add(
        static_cast<guint>(wait.count()),
        [](gpointer data) -> gboolean {
            auto* self = static_cast<PageRecovery*>(data);
            // The source ends with this call: a stale id here would block every later reload.
            self->pending_ = 0;
            webkit_web_view_load_uri(self->view_, self->home_.c_str());
            return G_SOURCE_REMOVE;
        },
        this);
}

}  // namespace lorvane::shell::gtk
