// The application as lorvane.exe starts it (the host's configuration, tray menu, handlers and
// commands on the real Win32 window shell), with the stand-in view where the web view would
// be. Besides the stand-in's lines it reports "menu <captions>" each time the tray menu
// opens, read from the menu itself.

#include <cstdio>
#include <string>

#include "page_assets.hpp"
#include "stand_in_view.hpp"
#include "startup.hpp"
#include "wide_text.hpp"
#include "win32_shell.hpp"

namespace {

LRESULT CALLBACK watch_menus(int code, WPARAM wparam, LPARAM lparam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
    if (code == HC_ACTION && sent->message == WM_INITMENUPOPUP) {
        const auto menu = reinterpret_cast<HMENU>(sent->wParam);
        std::string captions;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t text[64] = {};
            GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
            if (i > 0) captions += '|';
            captions += lorvane::shell::win32::to_utf8(text).value();
        }
        std::printf("menu %s\n", captions.c_str());
        std::fflush(stdout);
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

int main() {
    using namespace lorvane;
    SetWindowsHookExW(WH_CALLWNDPROC, watch_menus, nullptr, GetCurrentThreadId());
    auto shell = shell::win32::make_win32_shell(probe::stand_in_view_kind());
    return host::start(*shell, {&host::asset_table, host::app_glyph_image});
}
