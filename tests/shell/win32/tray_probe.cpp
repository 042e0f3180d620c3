// A program with the host's tray menu on a Win32 notification-area icon, reporting on stdout,
// one line each: "ready"; "left click", "right click", "double click"; "menu <captions>" each
// time a menu opens (the menu's own captions, joined with "|"); "item <id>" for a chosen item.
// Like the host, choosing `toggle` flips its caption between "Hide" and "Show", and `quit`
// ends the process at once with 0.
#include <cstdio>
#include <string>
#include <utility>

#include "tray_icon.hpp"
#include "wide_text.hpp"

namespace {

using lorvane::shell::TrayEvent;
using lorvane::shell::TrayEventKind;
using lorvane::shell::win32::TrayIcon;

TrayIcon* tray = nullptr;
bool shown = true;

void report(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void on_tray_event(const TrayEvent& event) {
    switch (event.kind) {
    case TrayEventKind::LeftClick:
        report("left click");
        return;
    case TrayEventKind::RightClick:
        report("right click");
        return;
    case TrayEventKind::DoubleClick:
        report("double click");
        return;
    case TrayEventKind::MenuItem:
        break;
    }
    report("item " + event.item_id);
    if (event.item_id == "quit") ExitProcess(0);
    if (event.item_id == "toggle") {
        shown = !shown;
        if (!tray->item("toggle")->set_title(shown ? "Hide" : "Show")) report("caption failed");
    }
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (tray != nullptr && tray->handle_message(message, wparam, lparam)) return 0;
    if (message == WM_INITMENUPOPUP) {
        const auto menu = reinterpret_cast<HMENU>(wparam);
        std::string captions;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t text[64] = {};
            GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
            if (i > 0) captions += '|';
            captions += lorvane::shell::win32::to_utf8(text).value();
        }
        report("menu " + captions);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int main() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"LorvaneTrayProbe";
    if (RegisterClassW(&window_class) == 0) return 2;
    // Hidden: it only owns the icon and the menu.
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, window_class.lpszClassName, L"Lorvane tray probe", WS_POPUP, 0, 0,
                                  0, 0, nullptr, nullptr, window_class.hInstance, nullptr);
    if (window == nullptr) return 2;

    // A 32 by 32 glyph: an opaque square in the bar's colour.
    std::basic_string<std::uint8_t> pixels;
    for (int i = 0; i < 32 * 32; ++i) pixels += {0x0B, 0x12, 0x15, 0xFF};
    lorvane::shell::TrayMenu menu;
    for (const auto& [id, title] : {std::pair{"toggle", "Hide"}, std::pair{"quit", "Quit"}}) {
        lorvane::shell::MenuItem item;
        item.id = id;
        item.title = title;
        menu.items.push_back(item);
    }
    auto created = TrayIcon::create(window, menu, {32, 32, {pixels.data(), pixels.size()}}, on_tray_event);
    if (!created) {
        std::fprintf(stderr, "%s\n", created.error().message.c_str());
        return 1;
    }
    tray = created->get();
    report("ready");

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
