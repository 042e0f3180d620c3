#pragma once

// How the web view paints on this machine, decided once from the GPU's device nodes.

#include <filesystem>

namespace lorvane::shell::gtk {

// Where the machine's GPU device nodes for rendering appear, if it has any.
inline constexpr const char* kRenderDeviceFolder = "/dev/dri";

// Composited painting keeps the page's layers apart and joins them with GL: cheap on a GPU,
// but with only the software GL stack it runs the JIT compiler of that stack for every shader
// and costs some 40 MB. Uncomposited painting draws the page straight into one picture on the
// CPU.
enum class PaintPath { Composited, Uncomposited };

// The path for a machine whose device nodes for rendering live in `device_folder`: composited
// when it holds a render node, which every GPU driver with a GL stack provides; uncomposited
// otherwise, since then GL can only run in software.
PaintPath paint_path_for(const std::filesystem::path& device_folder);

// The path for this machine (kRenderDeviceFolder), read on the first call and kept for the
// process, so that every part of it paints the same way.
PaintPath paint_path();

}  // namespace lorvane::shell::gtk
