#pragma once

#include <functional>
#include <string>

#include "lorvane/shell/result.hpp"

namespace lorvane::shell::gtk {

// Hands an address, unchanged, to the desktop's default handler for its scheme (never to a
// shell or a command line). `done` runs on the loop thread with the system's verdict.
void open_with_default_handler(const std::string& address, std::function<void(Result<void>)> done);

}  // namespace lorvane::shell::gtk
