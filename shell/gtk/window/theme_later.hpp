#pragma once

namespace lorvane::shell::gtk {

// GTK reads and parses the desktop's theme (a good tenth of a megabyte of style sheet, some
// 40 ms) when the first widget is made. Nothing this process shows needs it before the page
// has started loading: the window holds only the web view, and the tray's menu is drawn by
// the desktop. So GTK starts with an empty theme of ours, and the desktop's is loaded once
// the page load is under way, while the web process starts.

// Call right after `gtk_init`, before any widget is made. Changes no variable that a child
// process would see.
void start_with_empty_theme();

// Loads the desktop's theme (the user's GTK_THEME, else the theme the settings name) the next
// time the loop has nothing else to do. Widgets made before then take it on.
void load_desktop_theme_when_idle();

}  // namespace lorvane::shell::gtk
