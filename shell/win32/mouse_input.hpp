#pragma once

// Pointer input for a view that has no window of its own: the window's mouse messages, put
// into the form a composition-hosted web view takes them in.

#include <windows.h>

#include <optional>

namespace lorvane::shell::win32 {

struct MouseInput {
    UINT kind = 0;      // the window message it came from (WM_MOUSEMOVE, WM_LBUTTONDOWN, …)
    DWORD keys = 0;     // the MK_* keys and buttons held
    UINT data = 0;      // the wheel's turn, or which X button
    POINT point{0, 0};  // where, in the window's client pixels
};

// The input a window message carries, or nothing for messages that are not pointer input.
// The wheel's position comes in screen pixels and is turned into the client's.
std::optional<MouseInput> mouse_input(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace lorvane::shell::win32
