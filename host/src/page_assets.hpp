#pragma once

// Generated at build time from the built page and host/icons/32x32.png.

#include "lorvane/shell/asset_table.hpp"
#include "lorvane/shell/image.hpp"

namespace lorvane::host {

extern const shell::AssetTable asset_table;
extern const shell::RgbaImage app_glyph_image;  // 32 by 32 RGBA: window and tray icon

}  // namespace lorvane::host
