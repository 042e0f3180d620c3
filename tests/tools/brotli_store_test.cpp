/*
 * Encodes byte vectors with encode_asset and store_uncompressed, decodes them with the shell's
 * decompress_asset and compares the result with the input. Stream sizes are checked as well, so
 * output that decodes but wastes space still fails. The last test feeds the decoder damaged
 * streams, which it has to refuse.
 */
#include "brotli_store.hpp"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lorvane/shell/asset_server.hpp"

namespace {

using lorvane::shell::decompress_asset;
using lorvane::tools::encode_asset;
using lorvane::tools::store_uncompressed;
using lorvane::tools::stream_window_bits;

// Noise that compression cannot shrink. The engine's sequence is fixed by the standard, so a seed
// gives the same bytes on every run.
std::vector<std::uint8_t> random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 engine(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(engine());
    }
    return bytes;
}

std::vector<std::uint8_t> text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string repeated_text() {
    std::string text;
    for (int i = 0; i < 200; ++i) {
        // Only seven different lines occur among the 200, so the text shrinks far enough for the
        // limit of a quarter in the round-trip test.
        text += "<div class=\"site\">launcher entry " + std::to_string(i % 7) + "</div>\n";
    }
    return text;
}

TEST(BrotliStore_IncompressibleFile, IsStoredInOneUncompressedMetaBlock) {
    const auto data = random_bytes(1010, 7);
    auto stream = encode_asset(data);
    ASSERT_TRUE(stream) << stream.error().message;

    ASSERT_EQ(stream->size(), 3 + data.size() + 1);
    // Window 22 (1,101), ISLAST 0, MNIBBLES 4 (00), MLEN-1 = 1009, ISUNCOMPRESSED 1,
    // packed least significant bit first.
    EXPECT_EQ((*stream)[0], 0x8B);
    // The length's lowest bit is the top bit of the first byte. 1009 >> 1 leaves F8 for this one,
    // and 1009 >> 9 = 1 plus the uncompressed flag in the top bit makes 81. The header fills
    // exactly 24 bits, so the data follows without padding.
    EXPECT_EQ((*stream)[1], 0xF8);
    EXPECT_EQ((*stream)[2], 0x81);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), stream->begin() + 3));
    EXPECT_EQ(stream->back(), 0x03);  // ISLAST 1, ISLASTEMPTY 1

    auto decoded = decompress_asset(*stream);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(*decoded, data);
}

TEST(BrotliStore_EncodeAsset, RoundTripsWithTheAssetWindow) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        bool shrinks;
    };
    const Case cases[] = {
        {"compressible text", text_bytes(repeated_text()), true},
        {"empty file", {}, false},
        {"random file above 64 KiB", random_bytes(70'000, 11), false},
        {"single byte", {0x42}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stream = encode_asset(c.data);
        ASSERT_TRUE(stream) << stream.error().message;
        EXPECT_EQ(stream_window_bits(*stream), 22);
        if (c.shrinks) {
            EXPECT_LT(stream->size(), c.data.size() / 4);
        } else {
            // Five bytes is the cost of storing the 70,000-byte case: its length needs 5 nibbles,
            // so 28 header bits round up to 4 bytes, and the closing byte is the fifth.
            EXPECT_LE(stream->size(), c.data.size() + 5);
        }
        auto decoded = decompress_asset(*stream);
        ASSERT_TRUE(decoded) << decoded.error().message;
        EXPECT_EQ(*decoded, c.data);
    }
}

TEST(BrotliStore_StoreUncompressed, SplitsOnlyWhereTheFormatRequires) {
    // Lengths around the 4/5/6-nibble boundaries and the 16 MiB meta-block limit, with the
    // smallest overhead the format allows for each.
    struct Case {
        std::size_t size;
        std::size_t overhead;
    };
    // A first header takes 4 window bits, 1 + 2 flag bits, 4 per length nibble and 1 more flag: 24
    // bits with 4 nibbles. A later block has no window bits, so the 1-byte block in the last case
    // needs 20 bits, or 3 bytes.
    const Case cases[] = {
        {0, 1},  // window and empty last block in one byte
        {1, 4},
        {std::size_t{1} << 16, 4},        // largest 4-nibble length
        {(std::size_t{1} << 16) + 1, 5},  // 5 nibbles: 28 header bits
        {std::size_t{1} << 20, 5},
        {(std::size_t{1} << 20) + 1, 5},          // 6 nibbles: 32 header bits
        {(std::size_t{1} << 24) + 1, 4 + 3 + 1},  // a full block, then a 1-byte block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const auto data = random_bytes(c.size, static_cast<unsigned>(c.size));
        const auto stream = store_uncompressed(data);
        EXPECT_EQ(stream.size(), c.size + c.overhead);
        EXPECT_EQ(stream_window_bits(stream), 22);
        auto decoded = decompress_asset(stream);
        ASSERT_TRUE(decoded) << decoded.error().message;
        EXPECT_EQ(*decoded, data);
    }
}

TEST(BrotliStore_Decoding, RejectsDamagedStreams) {
    const auto good = store_uncompressed(random_bytes(100, 3));
    // All the data is still there; only the closing empty block is gone, so the stream never ends.
    const std::vector<std::uint8_t> truncated(good.begin(), good.end() - 1);
    auto trailing = good;
    // The stream itself is complete here, and the extra byte after its end must be enough to
    // refuse it.
    trailing.push_back(0);
    auto compressed = encode_asset(text_bytes(repeated_text()));
    ASSERT_TRUE(compressed);
    auto cut_short = *compressed;
    cut_short.resize(cut_short.size() / 2);
    // Window code 1,000,100: the reserved large-window form.
    const std::vector<std::uint8_t> reserved_window{0x11, 0x00};

    const std::vector<const std::vector<std::uint8_t>*> damaged{&truncated, &trailing, &cut_short, &reserved_window};
    for (const auto* stream : damaged) {
        EXPECT_FALSE(decompress_asset(*stream));
    }
    // Zero is the answer for a window code that is not accepted.
    EXPECT_EQ(stream_window_bits(reserved_window), 0);
}

}  // namespace
