// A Wine window that registers Ctrl+` as a system-wide hot key and reports on stdout, one
// line each: "ready" once registered, then "hot key <id>" for every press, as the window
// shell's loop takes them (WM_HOTKEY through HotKeyPresses). Wine delivers hot keys only
// while one of its windows has the X focus, so the test focuses this one.
#include <cstdio>

#include "hot_key.hpp"
#include "hot_key_presses.hpp"

namespace {

constexpr UINT_PTR presses_timer = 1;
lorvane::shell::win32::HotKeyPresses presses;

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_HOTKEY) {
        // The virtual key is in the high word of lParam.
        if (presses.on_hot_key(static_cast<int>(wparam), HIWORD(lparam))) {
            std::printf("hot key %d\n", static_cast<int>(wparam));
            std::fflush(stdout);
        }
        if (presses.waiting()) SetTimer(window, presses_timer, presses.poll_interval_ms, nullptr);
        return 0;
    }
    if (message == WM_TIMER && wparam == presses_timer) {
        presses.on_timer();
        if (!presses.waiting()) KillTimer(window, presses_timer);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int main() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"LorvaneHotKeyProbe";
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    if (RegisterClassW(&window_class) == 0) return 2;
    HWND window = CreateWindowExW(0, window_class.lpszClassName, L"Lorvane hot-key probe", WS_OVERLAPPEDWINDOW, 100,
                                  100, 320, 200, nullptr, nullptr, window_class.hInstance, nullptr);
    if (window == nullptr) return 2;
    ShowWindow(window, SW_SHOWNORMAL);

    const auto accelerator = lorvane::shell::parse_accelerator("Ctrl+`");
    if (!accelerator) return 2;
    auto registration =
        lorvane::shell::win32::HotKeyRegistration::create(window, 1, *accelerator, GetKeyboardLayout(0));
    if (!registration) {
        std::fprintf(stderr, "%s\n", registration.error().message.c_str());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
