#pragma once

// Brotli streams for the embedded page: each file becomes one complete stream with a
// 22-bit window, compressed when that helps and otherwise stored verbatim in
// uncompressed meta-blocks, so the server side needs exactly one decoding path.

#include <cstdint>
#include <span>
#include <vector>

#include "lorvane/shell/result.hpp"

namespace lorvane::tools {

inline constexpr int asset_window_bits = 22;
inline constexpr int asset_quality = 11;

// A stream that holds `data` unchanged in uncompressed meta-blocks (as few as the
// format allows), followed by an empty last meta-block.
std::vector<std::uint8_t> store_uncompressed(std::span<const std::uint8_t> data);

// The stream to embed for `data`: the compressed stream when it is smaller than `data`,
// the stored one otherwise. Fails unless the chosen stream declares the 22-bit window
// and decodes back to exactly `data` with the program's own decoder (decompress_asset).
shell::Result<std::vector<std::uint8_t>> encode_asset(std::span<const std::uint8_t> data);

// The window size (in bits) a stream's header declares, or 0 when there is no valid header.
int stream_window_bits(std::span<const std::uint8_t> stream);

}  // namespace lorvane::tools
