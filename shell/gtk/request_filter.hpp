#pragma once

// Puts the request wall (see lorvane/shell/request_rules.hpp) into a content manager. The
// rule list is compiled by the web view into a store on disk, asynchronously, once per rule
// text: later starts load the stored filter when it is byte for byte the one saved (compiling
// takes tens of milliseconds off every start), and compile again when it is missing,
// damaged or unreadable. `ready` runs
// on the loop thread once the wall is in place, or once every store has failed (then after
// an error on stderr), so that the caller loads the page only behind the wall whenever it can.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace lorvane::shell::gtk {

void install_request_filter(WebKitUserContentManager* manager, std::span<const std::string_view> remote_origins,
                            std::vector<std::string> store_folders, std::function<void()> ready);

}  // namespace lorvane::shell::gtk
