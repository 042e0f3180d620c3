#pragma once

// Keeps our page in the web view. When the web process ends (a crash, the memory limit, a
// kill from outside) or the top document leaves our origin, the view would otherwise stay
// blank for the rest of the process's life: the page is loaded again instead, paced so that
// a page that dies as it loads cannot spin the processor. The fresh page registers its hot
// keys as on any load. Each recovery is said on stderr.

#include <string>

#include "lorvane/shell/reload_pacing.hpp"

typedef struct _WebKitWebView WebKitWebView;

namespace lorvane::shell::gtk {

class PageRecovery {
public:
    PageRecovery(WebKitWebView* view, std::string home);
    ~PageRecovery();
    PageRecovery(const PageRecovery&) = delete;
    PageRecovery& operator=(const PageRecovery&) = delete;

    void on_process_ended(int reason);
    void on_committed(const char* uri);

private:
    void reload_later(const std::string& why);

    WebKitWebView* view_;  // owned by the window, which outlives this
    std::string home_;
    ReloadPacing pacing_;
    unsigned pending_ = 0;  // the scheduled reload's source, 0 when none
};

}  // namespace lorvane::shell::gtk
