#include "window/theme_later.hpp"

#include <gtk/gtk.h>

#include "glib/scoped_variable.hpp"

// Made by glib-compile-resources from bare_theme/.
extern "C" void lorvane_bare_theme_register_resource(void);

namespace lorvane::shell::gtk {
namespace {

// GTK looks a theme up among its own resources first, under this name.
constexpr const char* empty_theme = "LorvaneBare";

}  // namespace

void start_with_empty_theme() {
    lorvane_bare_theme_register_resource();
    // The settings read the theme's name once, when they are made.
    const ScopedVariable theme("GTK_THEME", empty_theme);
    (void)gtk_settings_get_default();
}

void load_desktop_theme_when_idle() {
    g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer) -> gboolean {
            // The settings load the theme again whenever its name is announced as changed; the
            // variable is back to what the user set, so this is the desktop's theme.
            g_object_notify(G_OBJECT(gtk_settings_get_default()), "gtk-theme-name");
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
}

}  // namespace lorvane::shell::gtk
