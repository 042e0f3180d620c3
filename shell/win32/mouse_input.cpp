/*
 * Unpacks a window's mouse messages into one MouseInput, and gives nullopt for the rest. Plain
 * buttons and moves fill keys and point, X buttons and wheels also fill data, and a leave keeps
 * the zero defaults.
 */
#include "mouse_input.hpp"

#include <windowsx.h>

namespace lorvane::shell::win32 {

std::optional<MouseInput> mouse_input(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    MouseInput input;
    input.kind = message;
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        input.keys = GET_KEYSTATE_WPARAM(wparam);
        // The macros keep the sign: under mouse capture a low word of 0xFFFB is x = -5, not 65531.
        input.point = POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        return input;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    case WM_XBUTTONDBLCLK:
        input.keys = GET_KEYSTATE_WPARAM(wparam);
        // The button sits in the high word: wparam 0x00020001 gives data 2 with MK_LBUTTON held.
        input.data = GET_XBUTTON_WPARAM(wparam);
        input.point = POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        return input;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        input.keys = GET_KEYSTATE_WPARAM(wparam);
        // The signed turn, passed on bit for bit.
        input.data = static_cast<UINT>(static_cast<int>(GET_WHEEL_DELTA_WPARAM(wparam)));
        input.point = POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        ScreenToClient(window, &input.point);
        return input;
    case WM_MOUSELEAVE:
        return input;
    default:
        return std::nullopt;
    }
}

}  // namespace lorvane::shell::win32
