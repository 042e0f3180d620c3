"""The yardstick for a summon through the desktop's own key binding: a plain GTK window of the
bar's size with one text field, which `gdbus call … org.gtk.Actions.Activate toggle` shows and
hides as `lorvane --toggle` does the bar. Enter prints the field's text and hides the window, as
the bar opens its address and goes. The window reads the keys itself (what a field would
show), so that nothing but the window's focus decides whether a letter arrives. Prints "ready"
once it is on the bus."""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gio, Gtk  # noqa: E402

APP_ID = "dev.lorvane.PlainToggle"
COLOUR = (200, 40, 160)  # what the benchmark looks for on the screen


class Plain(Gtk.Application):
    def __init__(self):
        super().__init__(application_id=APP_ID, flags=Gio.ApplicationFlags.FLAGS_NONE)
        self.window = None

    def do_startup(self):
        Gtk.Application.do_startup(self)
        action = Gio.SimpleAction.new("toggle", None)
        action.connect("activate", lambda *_: self.toggle())
        self.add_action(action)
        self.hold()

    def do_activate(self):
        if self.window is not None:
            return
        self.window = Gtk.ApplicationWindow(application=self)
        self.window.set_decorated(False)
        self.window.set_default_size(1920, 100)
        self.window.set_resizable(False)
        css = Gtk.CssProvider()
        css.load_from_data(b"window, label { background: rgb(%d,%d,%d); color: white; }" % COLOUR)
        Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), css,
                                                 Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION)
        self.field = Gtk.Label(label="")
        self.window.add(self.field)
        self.field.show()
        self.window.connect("key-press-event", self.key)
        print("ready", flush=True)

    def toggle(self):
        if self.window.get_visible():
            self.window.hide()
        else:
            self.window.present()

    def key(self, window, event):
        if event.keyval == Gdk.KEY_Return:
            print("entered " + self.field.get_text(), flush=True)
            self.field.set_text("")
            self.window.hide()
        elif event.string and event.string.isprintable():
            self.field.set_text(self.field.get_text() + event.string)
        return True


sys.exit(Plain().run([]))
