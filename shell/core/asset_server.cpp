#include "lorvane/shell/asset_server.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "ascii_text.hpp"

namespace lorvane::shell {
namespace {

constexpr std::size_t chunk_bytes = 4096;

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

// The extension of the last path segment, with its dot, or empty.
std::string_view extension_of(std::string_view path) {
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    return name.substr(dot);
}

std::string_view normalise(std::string_view path) {
    const auto cut = path.find_first_of("?#");
    if (cut != std::string_view::npos) path = path.substr(0, cut);
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    return path;
}

}  // namespace

Result<std::vector<std::uint8_t>> decompress_asset(std::span<const std::uint8_t> stream) {
    Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) return make_error("cannot create a Brotli decoder");

    std::vector<std::uint8_t> out;
    out.reserve(stream.size());
    std::array<std::uint8_t, chunk_bytes> out_chunk;

    // The input is fed in windows of at most one chunk straight from the stored bytes; the
    // decoder keeps whatever it needs between calls.
    std::size_t fed = 0;
    std::size_t available_in = 0;
    const std::uint8_t* next_in = stream.data();
    for (;;) {
        if (available_in == 0 && fed < stream.size()) {
            next_in = stream.data() + fed;
            available_in = std::min(chunk_bytes, stream.size() - fed);
            fed += available_in;
        }
        std::size_t available_out = out_chunk.size();
        std::uint8_t* next_out = out_chunk.data();
        const BrotliDecoderResult result =
            BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        out.insert(out.end(), out_chunk.data(), next_out);

        switch (result) {
        case BROTLI_DECODER_RESULT_SUCCESS:
            if (available_in != 0 || fed < stream.size()) return make_error("bytes after the end of the Brotli stream");
            return out;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
            if (fed == stream.size() && available_in == 0) return make_error("truncated Brotli stream");
            break;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
            break;
        case BROTLI_DECODER_RESULT_ERROR:
        default:
            return make_error(std::string("damaged Brotli stream: ") +
                              BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
        }
    }
}

std::string_view content_type_for(std::string_view path) {
    struct Mapping {
        std::string_view extension;
        std::string_view type;
    };
    static constexpr std::array<Mapping, 6> mappings{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".css", "text/css"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".json", "application/json"},
    }};
    const std::string_view extension = extension_of(path);
    for (const Mapping& mapping : mappings) {
        if (ascii_iequals(extension, mapping.extension)) return mapping.type;
    }
    return "application/octet-stream";
}

Result<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path, const NoticeSink& notices) {
    const std::string_view path = normalise(request_path);

    // Returns the decoded bytes under `key`, or nothing when the key is missing or its
    // stream cannot be decoded; a damaged stream is reported and then treated as missing.
    auto load = [&](std::string_view key) -> std::optional<std::vector<std::uint8_t>> {
        const PageAsset* asset = table.find(key);
        if (asset == nullptr) return std::nullopt;
        auto bytes = decompress_asset(asset->stored);
        if (!bytes) {
            notices("asset " + std::string(key) + " cannot be decoded: " + bytes.error().message + '\n');
            return std::nullopt;
        }
        return std::move(bytes).value();
    };

    const std::string path_text(path);
    std::string served_key = path_text;
    auto bytes = load(served_key);
    if (!bytes) {
        notices("asset not found, trying fallbacks: " + path_text + '\n');
        for (std::string fallback : {path_text + ".html", path_text + "/index.html", std::string("/index.html")}) {
            served_key = std::move(fallback);
            bytes = load(served_key);
            if (bytes) break;
        }
    }
    if (!bytes) return make_error("asset not found: " + path_text);

    // The type follows the requested path. A request without an extension (the root, or
    // "/about" answered by "/about.html") takes the type of the file actually served, so
    // that the document is still served as a document.
    const std::string_view type_source = extension_of(path).empty() ? std::string_view(served_key) : path;
    return ServedAsset{std::move(*bytes), content_type_for(type_source)};
}

}  // namespace lorvane::shell
