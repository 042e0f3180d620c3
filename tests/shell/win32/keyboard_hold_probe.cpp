// Two programs of the keyboard-hold test, one line on stdout per event.
//
//     keyboard_hold_probe other
// A plain window, the application the user came from: "other down <vk>" / "other up <vk>"
// (hexadecimal virtual keys) for each key it receives.
//
//     keyboard_hold_probe bar <show after ms | never> <report | silent>
// The bar: a window that starts hidden and registers Ctrl+`. A press while it is hidden or
// minimised prints "summon", starts the window shell's KeyboardHold and, after the delay the
// page's requests would take, shows and activates the window; a press while it is shown prints
// "dismiss" and hides it, taking no hold. When the window gets the keyboard it prints "focus"
// and, with `report`, tells the hold (as the web view's GotFocus does). Keys it receives:
// "bar down <vk>" / "bar up <vk>". "ready" once the hot key is registered.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "hot_key.hpp"
#include "hot_key_presses.hpp"
#include "keyboard_hold.hpp"

namespace {

constexpr UINT_PTR presses_timer = 1;
constexpr UINT_PTR show_timer = 2;

const char* role = "other";
int show_after_ms = -1;
bool report_focus = false;
lorvane::shell::win32::HotKeyPresses presses;
std::unique_ptr<lorvane::shell::win32::KeyboardHold> hold;

void print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

void on_hot_key(HWND window) {
    if (!IsWindowVisible(window) || IsIconic(window)) {
        print("summon");
        hold->begin();
        if (show_after_ms >= 0) SetTimer(window, show_timer, static_cast<UINT>(show_after_ms), nullptr);
    } else {
        print("dismiss");
        ShowWindow(window, SW_MINIMIZE);
        ShowWindow(window, SW_HIDE);
    }
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        print("%s down %02X", role, static_cast<unsigned>(wparam));
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        print("%s up %02X", role, static_cast<unsigned>(wparam));
        return 0;
    case WM_SETFOCUS:
        if (hold) {
            print("focus");
            if (report_focus) hold->focus_arrived();
        }
        return 0;
    case WM_HOTKEY:
        if (presses.on_hot_key(static_cast<int>(wparam), HIWORD(lparam))) on_hot_key(window);
        if (presses.waiting()) SetTimer(window, presses_timer, presses.poll_interval_ms, nullptr);
        return 0;
    case WM_TIMER:
        if (wparam == presses_timer) {
            presses.on_timer();
            if (!presses.waiting()) KillTimer(window, presses_timer);
        } else if (wparam == show_timer) {
            KillTimer(window, show_timer);
            ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOWNORMAL);
            SetForegroundWindow(window);
            SetFocus(window);
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

int run_loop() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool bar = argc == 4 && std::strcmp(argv[1], "bar") == 0;
    if (!bar && !(argc == 2 && std::strcmp(argv[1], "other") == 0)) return 2;
    role = bar ? "bar" : "other";
    if (bar) {
        show_after_ms = std::strcmp(argv[2], "never") == 0 ? -1 : std::atoi(argv[2]);
        report_focus = std::strcmp(argv[3], "report") == 0;
    }

    WNDCLASSW window_class{};
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"LorvaneKeyboardHoldProbe";
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    if (RegisterClassW(&window_class) == 0) return 2;
    HWND window = CreateWindowExW(0, window_class.lpszClassName,
                                  bar ? L"Lorvane hold probe bar" : L"Lorvane hold probe other", WS_OVERLAPPEDWINDOW,
                                  bar ? 500 : 100, 100, 320, 200, nullptr, nullptr, window_class.hInstance, nullptr);
    if (window == nullptr) return 2;
    if (!bar) {
        ShowWindow(window, SW_SHOWNORMAL);
        print("ready");
        return run_loop();
    }
    auto created = lorvane::shell::win32::KeyboardHold::create(window);
    if (!created) return 2;
    hold = std::move(created).value();
    const auto accelerator = lorvane::shell::parse_accelerator("Ctrl+`");
    if (!accelerator) return 2;
    auto registration =
        lorvane::shell::win32::HotKeyRegistration::create(window, 1, *accelerator, GetKeyboardLayout(0));
    if (!registration) {
        std::fprintf(stderr, "%s\n", registration.error().message.c_str());
        return 1;
    }
    print("ready");
    return run_loop();
}
