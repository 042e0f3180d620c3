#pragma once

// Serves the embedded page to the web view under our own scheme, from memory.

#include <string_view>

#include "lorvane/shell/page_address.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace lorvane::shell {
struct AssetTable;
}

namespace lorvane::shell::gtk {

inline constexpr std::string_view page_scheme = "lorvane";
inline constexpr std::string_view page_origin = "lorvane://localhost";

// Whether `uri` is an address of our page (the origin, then nothing or a path).
inline bool is_page_address(std::string_view uri) { return shell::is_page_address(uri, page_origin); }

// Registers the scheme as secure and CORS-enabled (module scripts are fetched in CORS mode)
// and answers its requests from `assets`, which must outlive the context. Not as local: a
// local page may load file: resources, and nothing of ours is a file.
void register_page_scheme(WebKitWebContext* context, const AssetTable& assets);

}  // namespace lorvane::shell::gtk
