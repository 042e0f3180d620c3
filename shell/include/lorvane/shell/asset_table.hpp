#pragma once

// The built page, compiled into the executable: "/"-rooted paths mapped to Brotli streams.
// The table is generated at build time; entries are sorted by key so that a lookup is a
// binary search over read-only data and never copies the stored bytes.

#include <cstdint>
#include <span>
#include <string_view>

namespace lorvane::shell {

struct PageAsset {
    std::string_view key;                  // e.g. "/index.html"
    std::span<const std::uint8_t> stored;  // one complete Brotli stream
};

struct AssetTable {
    std::span<const PageAsset> entries;  // sorted by key, byte-wise

    // The entry stored under exactly `key`, or nullptr.
    const PageAsset* find(std::string_view key) const;
};

}  // namespace lorvane::shell
