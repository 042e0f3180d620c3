/*
 * Picks composited painting if the folder has an entry starting with "renderD", as Linux names its
 * render nodes.
 */
#include "lorvane/shell/paint_path.hpp"

#include <string>
#include <system_error>

namespace lorvane::shell {

PaintPath paint_path_for(const std::filesystem::path& device_folder) {
    std::error_code error;
    // Iteration errors end the loop without throwing, so a missing folder means Uncomposited.
    for (std::filesystem::directory_iterator it(device_folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with("renderD")) return PaintPath::Composited;
    }
    return PaintPath::Uncomposited;
}

}  // namespace lorvane::shell
