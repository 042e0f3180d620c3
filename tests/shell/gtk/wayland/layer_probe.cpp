// Shows a window of the bar's size as an overlay surface: transparent, with a translucent
// rounded strip in its middle holding a text field. Reports on standard output:
//   overlay | fallback: MESSAGE   (once, at start)
//   shown | hidden | entry: TEXT  (as they happen)
// and takes "hide", "show" and "quit" lines on standard input.

#include <gtk/gtk.h>

#include <cstdio>
#include <string>

#include "glib/gobject_ptr.hpp"
#include "wayland/layer_surface.hpp"

namespace {

using namespace lorvane::shell::gtk;

// Used both for the overlay and for the ordinary window that replaces it, so the two have the same
// size.
constexpr LogicalSize bar_window{1920, 100};
constexpr const char* style = R"(
window { background: transparent; }
#strip { background: rgba(240, 240, 60, 0.5); border-radius: 12px; }
)";

// Flushes after each line because standard output is buffered in blocks when it goes to a pipe,
// and a reader waiting for a report would not see it in time.
void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

gboolean on_input(GIOChannel* channel, GIOCondition, gpointer data) {
    auto* window = static_cast<GtkWidget*>(data);
    gchar* raw = nullptr;
    gsize terminator = 0;
    const GIOStatus status = g_io_channel_read_line(channel, &raw, nullptr, &terminator, nullptr);
    // GLib allocates the line, so it gets an owner before the first return below.
    GCharPtr line(raw);
    // When the other end closes standard input the probe ends too, instead of staying on the
    // screen.
    if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    // terminator is the offset of the line ending, so "hide\n" is cut at 4 and compares equal to
    // "hide". With no line read, the command is empty and nothing happens.
    const std::string command = line ? std::string(line.get(), terminator) : "";
    if (command == "hide") {
        gtk_widget_hide(window);
        say("hidden");
    } else if (command == "show") {
        // Nothing is reported here: "shown" comes from the map-event handler once the window is
        // mapped.
        gtk_widget_show(window);
    } else if (command == "quit") {
        gtk_main_quit();
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    g_set_prgname("lorvane-layer-probe");

    auto css = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
    gtk_css_provider_load_from_data(css.get(), style, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css.get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Without a visual that has an alpha channel the transparent background cannot show what lies
    // behind. It has to be chosen before the window is realized.
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gdk_screen_get_default())) gtk_widget_set_visual(window, rgba);
    gtk_widget_set_app_paintable(window, TRUE);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);

    GtkWidget* strip = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_name(strip, "strip");
    gtk_widget_set_size_request(strip, 800, 60);
    gtk_widget_set_halign(strip, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(strip, GTK_ALIGN_CENTER);
    GtkWidget* entry = gtk_entry_new();
    gtk_widget_set_size_request(entry, 200, -1);
    gtk_widget_set_margin_start(entry, 12);
    gtk_widget_set_valign(entry, GTK_ALIGN_CENTER);
    gtk_box_pack_start(GTK_BOX(strip), entry, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), strip);

    // Tried while the window has not been shown yet. On failure the reason is printed and the
    // probe goes on with a normal window.
    const auto overlay = make_overlay_surface(GTK_WINDOW(window), bar_window);
    if (overlay) {
        say("overlay");
    } else {
        say("fallback: " + overlay.error().message);
        gtk_window_set_default_size(GTK_WINDOW(window), bar_window.width, bar_window.height);
    }

    g_signal_connect(entry, "changed", G_CALLBACK(+[](GtkEditable* field, gpointer) {
                         say(std::string("entry: ") + gtk_entry_get_text(GTK_ENTRY(field)));
                     }),
                     nullptr);
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                         say("shown");
                         // FALSE lets the event go on to other handlers.
                         return FALSE;
                     }),
                     nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    GIOChannel* input = g_io_channel_unix_new(0);
    // Hang-ups and errors are watched as well as input, so that on_input also runs when the other
    // end goes away.
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_input, window);
    // Comes after the handlers are connected, or the first "shown" could be missed.
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(entry);
    gtk_main();
    // Drops the reference from creating the channel; the watch holds its own.
    g_io_channel_unref(input);
    return 0;
}
