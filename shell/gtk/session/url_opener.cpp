/*
 * Has GIO start the default handler without blocking and carries the callback through GIO's C
 * interface on the heap.
 */
#include "session/url_opener.hpp"

#include <gdk/gdk.h>
#include <gio/gio.h>

#include "glib/gobject_ptr.hpp"
#include "session/process_environment.hpp"

namespace lorvane::shell::gtk {

void open_with_default_handler(const std::string& address, std::function<void(Result<void>)> done) {
    using Done = std::function<void(Result<void>)>;
    // The context belongs to the default display, so GTK must have opened one before this is
    // called.
    auto launch_context =
        GObjectPtr<GdkAppLaunchContext>::adopt(gdk_display_get_app_launch_context(gdk_display_get_default()));
    // The browser gets the user's environment, not the one tuned for our web view.
    for (const std::string& name : own_environment())
        g_app_launch_context_unsetenv(G_APP_LAUNCH_CONTEXT(launch_context.get()), name.c_str());
    g_app_info_launch_default_for_uri_async(
        address.c_str(), G_APP_LAUNCH_CONTEXT(launch_context.get()), nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            // Takes back the callback allocated at the end of this call, so it is freed after its
            // one run, whether the launch succeeded or failed.
            std::unique_ptr<Done> done(static_cast<Done*>(data));
            ErrorSlot error;
            if (g_app_info_launch_default_for_uri_finish(result, error.out())) {
                (*done)({});
            } else {
                (*done)(make_error(error.message()));
            }
        },
        new Done(std::move(done)));
}

}  // namespace lorvane::shell::gtk
