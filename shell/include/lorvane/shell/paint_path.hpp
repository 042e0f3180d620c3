#pragma once

#include <filesystem>

namespace lorvane::shell {

// How the web view paints on this machine. Composited painting keeps the page's layers apart
// and joins them with GL: cheap on a GPU, but with only the software GL stack it runs the
// JIT compiler of that stack for every shader and costs some 40 MB. Uncomposited painting
// draws the page straight into one picture on the CPU.
enum class PaintPath { Composited, Uncomposited };

// The path for a machine whose device nodes for rendering live in `device_folder` (the DRM
// folder, /dev/dri on Linux): composited when it holds a render node, which every GPU driver
// with a GL stack provides; uncomposited otherwise, since then GL can only run in software.
PaintPath paint_path_for(const std::filesystem::path& device_folder);

}  // namespace lorvane::shell
