#pragma once

#include <cstdint>
#include <span>

namespace lorvane::shell {

// An 8-bit RGBA picture, rows from the top, compiled into the executable.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> rgba;  // width * height * 4 bytes
};

}  // namespace lorvane::shell
