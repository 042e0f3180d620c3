// Checks the committed icon images: the sizes and containers the packaging expects, and
// the properties of the glyph as drawn (transparent corners, dark square, light bar).

#include <cstdint>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "generated_source.hpp"
#include "png_rgba.hpp"

namespace {

const std::string source_dir = LORVANE_SOURCE_DIR;

std::uint32_t le16(const std::string& b, std::size_t at) {
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8;
}
std::uint32_t le32(const std::string& b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
std::uint32_t be32(const std::string& b, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = value << 8 | static_cast<std::uint8_t>(b[at + i]);
    }
    return value;
}

bool is_png(const std::string& b, std::size_t at) { return b.compare(at, 8, "\x89PNG\r\n\x1a\n") == 0; }
// IHDR is always the first chunk: width and height follow the signature and chunk header.
std::uint32_t png_width(const std::string& b, std::size_t at) { return be32(b, at + 16); }
std::uint32_t png_height(const std::string& b, std::size_t at) { return be32(b, at + 20); }

std::string read_repo_file(const std::string& relative) {
    auto content = lorvane::tools::read_file(source_dir + "/" + relative);
    EXPECT_TRUE(content) << content.error().message;
    return content ? *content : std::string{};
}

TEST(IconFiles_Png, GlyphDrawnAtEachSize) {
    struct Case {
        const char* path;
        int width;
        int height;
        int square_top;  // the dark square's first row
    };
    const Case cases[] = {
        {"host/icons/32x32.png", 32, 32, 0},
        {"host/icons/128x128.png", 128, 128, 0},
        {"host/icons/128x128@2x.png", 256, 256, 0},
        {"view/public/logo.png", 32, 35, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto image = lorvane::tools::decode_png_rgba(source_dir + "/" + c.path);
        ASSERT_TRUE(image) << image.error().message;
        ASSERT_EQ(image->width, c.width);
        ASSERT_EQ(image->height, c.height);
        const auto pixel = [&](int x, int y) {
            const auto* p = &image->rgba[static_cast<std::size_t>((y * c.width + x) * 4)];
            return std::vector<int>{p[0], p[1], p[2], p[3]};
        };
        const int size = c.width;
        // Rounded corners leave every corner pixel fully transparent.
        EXPECT_EQ(pixel(0, c.square_top)[3], 0);
        EXPECT_EQ(pixel(size - 1, c.square_top)[3], 0);
        EXPECT_EQ(pixel(0, c.square_top + size - 1)[3], 0);
        EXPECT_EQ(pixel(size - 1, c.square_top + size - 1)[3], 0);
        // Above the mark the square is the opaque dark background.
        EXPECT_EQ(pixel(size / 2, c.square_top + size / 5), (std::vector<int>{0x0B, 0x12, 0x15, 255}));
        // The bar right of centre is light and opaque.
        const auto bar = pixel(size * 68 / 100, c.square_top + size / 2);
        EXPECT_GT(bar[0], 200);
        EXPECT_GT(bar[1], 200);
        EXPECT_GT(bar[2], 200);
        EXPECT_EQ(bar[3], 255);
    }
}

TEST(IconFiles_Ico, DirectoryListsFourImagesInOrder) {
    const std::string ico = read_repo_file("host/icons/icon.ico");
    ASSERT_GE(ico.size(), 6u + 4 * 16);
    EXPECT_EQ(le16(ico, 0), 0u);  // reserved
    EXPECT_EQ(le16(ico, 2), 1u);  // icon, not cursor
    ASSERT_EQ(le16(ico, 4), 4u);

    struct Expected {
        std::uint32_t size;
        std::uint32_t bytes;  // 0: a PNG of any length
    };
    const Expected expected[] = {{16, 1128}, {32, 4264}, {128, 67624}, {256, 0}};
    std::size_t next_offset = 6 + 4 * 16;
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].size);
        const std::size_t entry = 6 + i * 16;
        const std::uint32_t size = expected[i].size;
        EXPECT_EQ(static_cast<std::uint8_t>(ico[entry]), size == 256 ? 0 : size);
        EXPECT_EQ(static_cast<std::uint8_t>(ico[entry + 1]), size == 256 ? 0 : size);
        EXPECT_EQ(le16(ico, entry + 4), 1u);   // planes
        EXPECT_EQ(le16(ico, entry + 6), 32u);  // bits per pixel
        const std::uint32_t bytes = le32(ico, entry + 8);
        const std::uint32_t offset = le32(ico, entry + 12);
        EXPECT_EQ(offset, next_offset);  // images follow each other without gaps
        ASSERT_LE(std::size_t{offset} + bytes, ico.size());
        next_offset = offset + bytes;

        if (expected[i].bytes != 0) {
            EXPECT_EQ(bytes, expected[i].bytes);
            EXPECT_EQ(le32(ico, offset), 40u);  // BITMAPINFOHEADER
            EXPECT_EQ(le32(ico, offset + 4), size);
            EXPECT_EQ(le32(ico, offset + 8), 2 * size);  // colour and mask
            EXPECT_EQ(le16(ico, offset + 14), 32u);
            EXPECT_EQ(le32(ico, offset + 16), 0u);  // BI_RGB
            // Bottom-up rows: the first pixel stored is the bottom-left corner, which is
            // transparent, and the AND mask marks it so.
            EXPECT_EQ(static_cast<std::uint8_t>(ico[offset + 40 + 3]), 0);
            const std::size_t mask = offset + 40 + size * size * 4;
            EXPECT_EQ(static_cast<std::uint8_t>(ico[mask]) & 0x80, 0x80);
        } else {
            ASSERT_TRUE(is_png(ico, offset));
            EXPECT_EQ(png_width(ico, offset), 256u);
            EXPECT_EQ(png_height(ico, offset), 256u);
        }
    }
    EXPECT_EQ(next_offset, ico.size());
}

TEST(IconFiles_Icns, HoldsPngImagesAt128And256) {
    const std::string icns = read_repo_file("host/icons/icon.icns");
    ASSERT_GE(icns.size(), 8u);
    EXPECT_EQ(icns.substr(0, 4), "icns");
    ASSERT_EQ(be32(icns, 4), icns.size());

    std::map<std::string, std::size_t> entries;  // type -> data offset
    for (std::size_t at = 8; at < icns.size();) {
        ASSERT_LE(at + 8, icns.size());
        const std::uint32_t length = be32(icns, at + 4);
        ASSERT_GE(length, 8u);
        ASSERT_LE(at + length, icns.size());
        entries[icns.substr(at, 4)] = at + 8;
        at += length;
    }
    for (const auto& [type, size] : {std::pair<std::string, std::uint32_t>{"ic07", 128}, {"ic08", 256}}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(entries.contains(type));
        const std::size_t data = entries[type];
        ASSERT_TRUE(is_png(icns, data));
        EXPECT_EQ(png_width(icns, data), size);
        EXPECT_EQ(png_height(icns, data), size);
    }
}

}  // namespace
