#pragma once

// Reading PNG files as plain 8-bit RGBA pixels, whatever colour type they were saved with.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "lorvane/shell/result.hpp"

namespace lorvane::tools {

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows from the top
};

shell::Result<DecodedImage> decode_png_rgba(const std::filesystem::path& path);

}  // namespace lorvane::tools
