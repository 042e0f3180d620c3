// The application's window shell on Windows: the Win32 shell with the web view.
#include "webview2_view.hpp"
#include "win32_shell.hpp"

namespace lorvane::shell {

std::unique_ptr<Shell> make_platform_shell() { return win32::make_win32_shell(win32::webview2_view_kind()); }

}  // namespace lorvane::shell
