#pragma once

// The web view that shows our page: settings that leave out everything the bar does not use
// (developer tools, file access, new windows, media, WebGL), painting by the machine's paint
// path, and handlers that keep the page at home: no navigation away from our own origin, no
// new windows, no dialogs, no context menu.

#include "lorvane/shell/config.hpp"
#include "web_view/paint_path.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace lorvane::shell::gtk {

// A new web view in `web_context`, taking its scripts and messages from `content_manager`;
// nullptr when WebKit cannot make one. Floating, as a new widget is.
GtkWidget* make_web_view(const WindowSettings& settings, WebKitWebContext* web_context,
                         WebKitUserContentManager* content_manager, PaintPath paint_path);

}  // namespace lorvane::shell::gtk
