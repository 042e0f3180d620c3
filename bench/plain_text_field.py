"""A plain GTK window with one text field, summoned by Ctrl+` as Lorvane's bar is: the key is
grabbed on the root window, a press shows the window (with the press's time, so the window
manager hands it the focus) with the field empty and focused, Enter prints "typed: TEXT" and
hides it again. The yardstick for bench/fast_typing.py. Prints "ready" once the key is held."""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402
from Xlib import X, XK, display as xdisplay  # noqa: E402


def main():
    window = Gtk.Window(title="plain field")
    window.set_default_size(1920, 100)
    window.set_decorated(False)
    window.set_keep_above(True)
    entry = Gtk.Entry()
    window.add(entry)
    entry.show()

    def typed(field):
        print(f"typed: {field.get_text()}", flush=True)
        window.hide()

    entry.connect("activate", typed)

    keys = xdisplay.Display()
    root = keys.screen().root
    grave = keys.keysym_to_keycode(XK.string_to_keysym("grave"))
    for extra in (0, X.Mod2Mask, X.LockMask, X.Mod2Mask | X.LockMask):
        root.grab_key(grave, X.ControlMask | extra, False, X.GrabModeAsync, X.GrabModeAsync)
    keys.sync()

    def on_keys(*_):
        while keys.pending_events():
            event = keys.next_event()
            if event.type == X.KeyPress and event.detail == grave:
                entry.set_text("")
                entry.grab_focus()
                window.show()
                window.present_with_time(event.time)
        return True

    GLib.io_add_watch(keys.fileno(), GLib.IO_IN, on_keys)
    window.connect("destroy", Gtk.main_quit)
    print("ready", flush=True)
    Gtk.main()


if __name__ == "__main__":
    sys.exit(main())
