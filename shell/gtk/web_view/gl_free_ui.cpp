#include "web_view/gl_free_ui.hpp"

#include <gdk/gdk.h>
#include <glib.h>

#include <EGL/egl.h>

#include "glib/scoped_variable.hpp"

namespace lorvane::shell::gtk {

void keep_gl_out_of_this_process() {
    // GDK probes the display's GL visuals when it opens it, which loads the GL driver. It
    // reads this setting once, here, and keeps it for the process.
    {
        const ScopedVariable no_gdk_gl("GDK_GL", "disable");
        gdk_parse_args(nullptr, nullptr);
    }
    // The web view's context opens an EGL display of its own in this process, which loads the
    // driver too, though nothing here draws with it. The EGL dispatcher reads its list of
    // drivers once, on its first call: made now with an empty list, it loads none, for the
    // rest of this process. The web process, started later, reads the list as usual.
    {
        const ScopedVariable no_egl_drivers("__EGL_VENDOR_LIBRARY_FILENAMES", "");
        (void)eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    }
}

}  // namespace lorvane::shell::gtk
