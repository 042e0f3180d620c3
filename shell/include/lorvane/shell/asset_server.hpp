#pragma once

// Serving the embedded page from memory: path normalisation, the fallback order that lets a
// single document answer every unknown path, and decompression of the stored Brotli streams.

#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "lorvane/shell/asset_table.hpp"
#include "lorvane/shell/result.hpp"

namespace lorvane::shell {

// Decodes one complete Brotli stream into a fresh buffer. A decoder error, a truncated stream
// or bytes after the end of the stream are errors.
Result<std::vector<std::uint8_t>> decompress_asset(std::span<const std::uint8_t> stream);

// The content type for a path's extension; unknown extensions are application/octet-stream.
std::string_view content_type_for(std::string_view path);

struct ServedAsset {
    std::vector<std::uint8_t> bytes;
    std::string_view content_type;  // static text
};

// Receives one notice line, newline included.
using NoticeSink = std::function<void(std::string_view)>;

// Answers a request for `request_path` from `table`. A path that is not a key is looked up
// with ".html" appended, then with "/index.html" appended, then as "/index.html"; the first
// miss is reported on `notices`. A damaged stream counts as a miss.
Result<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path, const NoticeSink& notices);

// The same, with the notices written to a stream. Inline, so that a program that never calls
// it (the Windows executable, which carries no iostreams and so no locale tables) never links
// the stream code.
inline Result<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path, std::ostream& notices) {
    return serve_asset(table, request_path, [&notices](std::string_view line) { notices << line; });
}

}  // namespace lorvane::shell
