#pragma once

// Opening an address with the system's default handler for its scheme.

#include <string_view>

#include "lorvane/shell/result.hpp"
#include "lorvane/shell/url_scope.hpp"

namespace lorvane::shell::win32 {

// Checks `address` against `scope`, then hands it, unchanged, to the shell's verb "open"
// (ShellExecuteExW), never to a command interpreter. An address the scope refuses reaches
// nothing. Blocks until the shell has taken the address; call it off the loop thread.
Result<void> open_address(const UrlScope& scope, std::string_view address);

}  // namespace lorvane::shell::win32
