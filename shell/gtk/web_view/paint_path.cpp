/*
 * Chooses how the web view paints by looking through a device folder's entry names.
 */
#include "web_view/paint_path.hpp"

#include <string>
#include <system_error>

namespace lorvane::shell::gtk {

PaintPath paint_path_for(const std::filesystem::path& device_folder) {
    std::error_code error;
    // A missing or unreadable folder sets `error` and gives the same answer as an empty one.
    for (std::filesystem::directory_iterator it(device_folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with("renderD")) return PaintPath::Composited;
    }
    return PaintPath::Uncomposited;
}

PaintPath paint_path() {
    static const PaintPath path = paint_path_for(kRenderDeviceFolder);
    return path;
}

}  // namespace lorvane::shell::gtk
