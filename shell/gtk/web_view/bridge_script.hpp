#pragma once

#include <string_view>

namespace lorvane::shell::gtk {

// shell/bridge/bridge.js, compiled in.
extern const std::string_view bridge_script_source;

}  // namespace lorvane::shell::gtk
