#pragma once

// Puts the request wall (see lorvane/shell/request_rules.hpp) into a content manager. The
// rule list is compiled by the web view into a store on disk, asynchronously, once per rule
// text: later starts load the stored filter when it is byte for byte the one saved (compiling
// takes tens of milliseconds off every start), and compile again when it is missing,
// damaged or unreadable. When no store folder can hold it, it is compiled in a fresh private
// temporary folder that is removed as soon as the wall is up. `ready` runs on the loop
// thread once: with `Wall::Up` when the wall is in place, or with `Wall::Down` (after an
// error on stderr) when even the temporary folder failed; the page must not be loaded then.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitSettings WebKitSettings;

namespace lorvane::shell::gtk {

enum class Wall { Up, Down };

void install_request_filter(WebKitUserContentManager* manager, std::span<const std::string_view> remote_origins,
                            std::vector<std::string> store_folders, std::function<void(Wall)> ready);

// Turns off the engine's own connections ahead of a request (link preconnection and host-name
// prefetching): a followed link has the network process look up and connect to its host
// before the navigation is even decided, past the request wall, which sees only requests.
void close_connections_ahead_of_requests(WebKitSettings* settings);

}  // namespace lorvane::shell::gtk
