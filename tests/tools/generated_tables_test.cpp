// The sources that embed_assets and decode_icon generated at build time (from the fixture
// page and the committed app glyph) are compiled into this test: check what they hold.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brotli_store.hpp"
#include "generated_source.hpp"
#include "lorvane/shell/asset_server.hpp"
#include "lorvane/shell/asset_table.hpp"
#include "lorvane/shell/image.hpp"
#include "png_rgba.hpp"

namespace lorvane::host {
extern const shell::AssetTable asset_table;
extern const shell::RgbaImage test_glyph;
}  // namespace lorvane::host

namespace {

using lorvane::host::asset_table;
using lorvane::host::test_glyph;

const std::string fixture_page = LORVANE_FIXTURE_PAGE;

TEST(EmbeddedAssets_Table, HoldsEveryFileSortedByteWise) {
    std::vector<std::string> keys;
    for (const auto& entry : asset_table.entries) {
        keys.emplace_back(entry.key);
    }
    // Upper-case letters sort before lower-case ones; nested directories use '/'.
    const std::vector<std::string> expected{
        "/Z.txt", "/assets/app.js", "/assets/empty.txt", "/index.html", "/nested/deeper/data.json", "/noise.bin",
    };
    EXPECT_EQ(keys, expected);
}

TEST(EmbeddedAssets_Table, EachEntryDecodesToItsFile) {
    for (const auto& entry : asset_table.entries) {
        const std::string key(entry.key);
        SCOPED_TRACE(key);
        auto file = lorvane::tools::read_file(fixture_page + key);
        ASSERT_TRUE(file) << file.error().message;
        EXPECT_EQ(lorvane::tools::stream_window_bits(entry.stored), 22);
        auto decoded = lorvane::shell::decompress_asset(entry.stored);
        ASSERT_TRUE(decoded) << decoded.error().message;
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *file);

        if (key == "/noise.bin") {
            EXPECT_EQ(entry.stored.size(), file->size() + 4);  // random bytes are stored
        } else if (key == "/index.html") {
            EXPECT_LT(entry.stored.size(), file->size());
        }
    }
}

TEST(DecodedGlyph_AppGlyph, IsTheCommittedPngAsRgbaFromTheTop) {
    EXPECT_EQ(test_glyph.width, 32);
    EXPECT_EQ(test_glyph.height, 32);
    ASSERT_EQ(test_glyph.rgba.size(), 4096u);
    EXPECT_EQ(test_glyph.rgba[3], 0);  // top-left corner is transparent
    // Row 6, column 16: the dark square above the mark.
    const auto* dark = &test_glyph.rgba[(6 * 32 + 16) * 4];
    EXPECT_EQ((std::vector<int>{dark[0], dark[1], dark[2], dark[3]}), (std::vector<int>{0x0B, 0x12, 0x15, 255}));

    auto file = lorvane::tools::decode_png_rgba(std::string(LORVANE_SOURCE_DIR) + "/host/icons/32x32.png");
    ASSERT_TRUE(file) << file.error().message;
    EXPECT_TRUE(std::equal(test_glyph.rgba.begin(), test_glyph.rgba.end(), file->rgba.begin(), file->rgba.end()));
}

}  // namespace
