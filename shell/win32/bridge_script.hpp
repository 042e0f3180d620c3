#pragma once

#include <string_view>

namespace lorvane::shell::win32 {

// shell/bridge/bridge.js, compiled in.
extern const std::string_view bridge_script_source;

}  // namespace lorvane::shell::win32
