#include "brotli_store.hpp"

#include <brotli/encode.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "lorvane/shell/asset_server.hpp"

namespace lorvane::tools {

namespace {

// Bits go into the stream least significant first, as the format orders them.
class BitWriter {
public:
    void write(std::uint64_t value, int count) {
        for (int i = 0; i < count; ++i) {
            if (used_ == 0) {
                bytes_.push_back(0);
            }
            bytes_.back() |= static_cast<std::uint8_t>(((value >> i) & 1u) << used_);
            used_ = (used_ + 1) % 8;
        }
    }

    // Pads the current byte with zero bits.
    void align() { used_ = 0; }

    void append(std::span<const std::uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }

    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
    int used_ = 0;  // bits already used in bytes_.back(); 0 means start a new byte
};

// One meta-block carries at most 2^24 bytes; its length is written in 4, 5 or 6 nibbles,
// and a longer form is only valid when its top nibble is non-zero.
constexpr std::size_t max_meta_block = std::size_t{1} << 24;

int length_nibbles(std::size_t length) {
    if (length <= (std::size_t{1} << 16)) {
        return 4;
    }
    return length <= (std::size_t{1} << 20) ? 5 : 6;
}

std::vector<std::uint8_t> compress(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()));
    std::size_t size = out.size();
    if (out.empty() || BrotliEncoderCompress(asset_quality, asset_window_bits, BROTLI_MODE_GENERIC, data.size(),
                                             data.data(), &size, out.data()) != BROTLI_TRUE) {
        return {};  // the caller falls back to storing
    }
    out.resize(size);
    return out;
}

}  // namespace

std::vector<std::uint8_t> store_uncompressed(std::span<const std::uint8_t> data) {
    BitWriter bits;
    // Window size: a set bit, then (bits - 17) in three bits.
    bits.write(1u | (static_cast<unsigned>(asset_window_bits - 17) << 1), 4);
    for (std::size_t pos = 0; pos < data.size();) {
        const std::size_t length = std::min(data.size() - pos, max_meta_block);
        const int nibbles = length_nibbles(length);
        bits.write(0, 1);            // ISLAST
        bits.write(nibbles - 4, 2);  // MNIBBLES
        bits.write(length - 1, 4 * nibbles);
        bits.write(1, 1);  // ISUNCOMPRESSED
        bits.align();
        bits.append(data.subspan(pos, length));
        pos += length;
    }
    bits.write(1, 1);  // ISLAST
    bits.write(1, 1);  // ISLASTEMPTY
    bits.align();
    return bits.take();
}

shell::Result<std::vector<std::uint8_t>> encode_asset(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> stream = compress(data);
    if (stream.empty() || stream.size() >= data.size()) {
        stream = store_uncompressed(data);
    }
    if (const int window = stream_window_bits(stream); window != asset_window_bits) {
        return shell::make_error("stream declares a " + std::to_string(window) + "-bit window instead of " +
                                 std::to_string(asset_window_bits));
    }
    // Checked with the decoder the program serves the page with.
    auto decoded = shell::decompress_asset(stream);
    if (!decoded) {
        return shell::make_error("stream does not decode: " + decoded.error().message);
    }
    if (!std::ranges::equal(*decoded, data)) {
        return shell::make_error("stream decodes to different bytes");
    }
    return stream;
}

int stream_window_bits(std::span<const std::uint8_t> stream) {
    if (stream.empty()) {
        return 0;
    }
    const unsigned first = stream[0];
    if ((first & 1u) == 0) {
        return 16;
    }
    if (const unsigned n = (first >> 1) & 7u; n != 0) {
        return 17 + static_cast<int>(n);
    }
    // Seven bits: 1, 000, then three more; 001 is reserved (large windows), 000 means 17.
    const unsigned m = (first >> 4) & 7u;
    if (m == 1) {
        return 0;
    }
    return m == 0 ? 17 : 8 + static_cast<int>(m);
}

}  // namespace lorvane::tools
