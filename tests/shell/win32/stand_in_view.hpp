#pragma once

// A plain view for the window `main` where no web view can run (Wine). It paints the whole
// window in one half-transparent colour through a layered window's own alpha, and acts as a
// tiny page on the real bridge: it asks for the token, registers Ctrl+` as the page does,
// and on each press asks whether the window is visible and then runs the host's command
// show_window or hide_window. It reports on stdout, one line each: "ready" once the hot key
// is registered, "hot key" for each press that reached it, "error <text>" for a refused request.

#include "page_view.hpp"

namespace lorvane::probe {

// Straight (not premultiplied) colour and alpha of every pixel of the stand-in.
inline constexpr unsigned char stand_in_rgba[4] = {0x20, 0x60, 0xC0, 0x80};

shell::win32::PageViewKind stand_in_view_kind();

}  // namespace lorvane::probe
