#pragma once

// Serves the embedded page to the web view under our own scheme, from memory.

#include <string_view>

typedef struct _WebKitWebContext WebKitWebContext;

namespace lorvane::shell {
struct AssetTable;
}

namespace lorvane::shell::gtk {

inline constexpr std::string_view page_scheme = "lorvane";
inline constexpr std::string_view page_origin = "lorvane://localhost";

// Registers the scheme as secure, local and CORS-enabled (module scripts are fetched in
// CORS mode) and answers its requests from `assets`, which must outlive the context.
void register_page_scheme(WebKitWebContext* context, const AssetTable& assets);

}  // namespace lorvane::shell::gtk
