#pragma once

// The window shell on Windows, with the view it puts into the window `main`: the
// application's is the web view (`make_platform_shell`); tests give it a stand-in.

#include <memory>

#include "lorvane/shell/shell.hpp"
#include "page_view.hpp"

namespace lorvane::shell::win32 {

std::unique_ptr<Shell> make_win32_shell(PageViewKind view_kind);

}  // namespace lorvane::shell::win32
