"""A bare GTK window with a web view holding one text field and nothing else: the web engine
alone, as a yardstick for bench/typing_growth.py; with --gtk, a GTK text field in its place, the
toolkit alone. Prints "ready" once shown."""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gtk, WebKit2  # noqa: E402

window = Gtk.Window()
window.set_default_size(600, 100)
if "--gtk" in sys.argv:
    field = Gtk.Entry()
    window.add(field)
else:
    view = WebKit2.WebView()
    window.add(view)
    view.load_html("<input autofocus style='font-size:30px'>", "http://localhost/")
window.connect("destroy", Gtk.main_quit)
window.show_all()
window.present()
print("ready", flush=True)
Gtk.main()
