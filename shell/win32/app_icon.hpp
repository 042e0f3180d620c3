#pragma once

// The application's RGBA glyph as a Windows icon, for the tray and the window.

#include <windows.h>

#include "lorvane/shell/image.hpp"
#include "lorvane/shell/result.hpp"
#include "unique_handle.hpp"

namespace lorvane::shell::win32 {

// A 32-bit icon whose alpha channel is the image's: straight, not premultiplied, as
// Windows takes icon pixels. Fails for an empty image or one whose bytes do not match its size.
Result<UniqueIcon> make_icon(const RgbaImage& image);

}  // namespace lorvane::shell::win32
