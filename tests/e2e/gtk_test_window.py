"""A plain GTK window for proving a test desktop: a solid colour with a text field in it.
Prints "shown" once it is mapped and "entry: TEXT" each time the field's text changes.
Floating in sway (its app id asks for it), so it keeps its size and is centred."""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

COLOUR = "#c83232"
SIZE = (400, 200)


def main():
    GLib.set_prgname("lorvane-floating")
    css = Gtk.CssProvider()
    css.load_from_data(f"window {{ background: {COLOUR}; }}".encode())
    Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), css, Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION)
    window = Gtk.Window(title="test window")
    window.set_default_size(*SIZE)
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    entry = Gtk.Entry()
    box.pack_end(entry, False, False, 0)
    window.add(box)
    entry.connect("changed", lambda e: print(f"entry: {e.get_text()}", flush=True))
    window.connect("map-event", lambda *a: print("shown", flush=True))
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    print(f"backend: {type(window.get_display()).__name__}", flush=True)
    Gtk.main()


if __name__ == "__main__":
    sys.exit(main())
