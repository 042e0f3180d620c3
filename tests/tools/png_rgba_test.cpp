/*
 * Decodes tiny PNG files written on the spot by libpng and compares the result with RGBA bytes
 * spelled out by hand. The fixture creates a temporary directory before each test and removes it
 * with its contents afterwards, so the tests share no files. One test covers successful decoding
 * across pixel formats, the other the error text for input that cannot be read.
 */
#include "png_rgba.hpp"

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using lorvane::tools::decode_png_rgba;

class PngRgbaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // directory, which matters because TearDown deletes the whole tree.
        dir = fs::temp_directory_path() / ("lorvane_png_test_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Writes a 2 by 1 PNG in the given libpng format (and colour map, for palette images).
    fs::path write_png(const std::string& name, png_uint_32 format, const std::vector<std::uint8_t>& pixels,
                       const std::vector<std::uint8_t>& colormap = {}) {
        const fs::path path = dir / name;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = 2;
        image.height = 1;
        image.format = format;
        // Each colour map entry takes four bytes, so the palette case's 8 bytes make 2 entries;
        // the other cases pass none and get 0.
        image.colormap_entries = static_cast<png_uint_32>(colormap.size() / 4);
        // A row stride of 0 tells libpng the rows are tightly packed. The check is EXPECT because
        // ASSERT needs a function returning void.
        EXPECT_NE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0,
                                          colormap.empty() ? nullptr : colormap.data()),
                  0)
            << image.message;
        return path;
    }

    fs::path dir;
};

TEST_F(PngRgbaTest, PngRgba_EveryColourTypeBecomesEightBitRgba) {
    struct Case {
        const char* name;
        png_uint_32 format;
        std::vector<std::uint8_t> pixels;
        std::vector<std::uint8_t> colormap;
        std::vector<std::uint8_t> rgba;
    };
    // Gray 200 must spread to 200, 200, 200 with alpha 255. The palette indices {1, 0} are
    // deliberately out of order: the first pixel must take the second entry, 40, 50, 60.
    const Case cases[] = {
        {"gray", PNG_FORMAT_GRAY, {0, 200}, {}, {0, 0, 0, 255, 200, 200, 200, 255}},
        {"gray_alpha", PNG_FORMAT_GA, {50, 255, 200, 128}, {}, {50, 50, 50, 255, 200, 200, 200, 128}},
        {"rgb", PNG_FORMAT_RGB, {1, 2, 3, 250, 251, 252}, {}, {1, 2, 3, 255, 250, 251, 252, 255}},
        {"rgba", PNG_FORMAT_RGBA, {11, 18, 21, 255, 9, 8, 7, 0}, {}, {11, 18, 21, 255, 9, 8, 7, 0}},
        {"palette",
         PNG_FORMAT_RGBA_COLORMAP,
         {1, 0},
         {10, 20, 30, 255, 40, 50, 60, 255},
         {40, 50, 60, 255, 10, 20, 30, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = decode_png_rgba(write_png(std::string(c.name) + ".png", c.format, c.pixels, c.colormap));
        ASSERT_TRUE(decoded) << decoded.error().message;
        EXPECT_EQ(decoded->width, 2);
        EXPECT_EQ(decoded->height, 1);
        EXPECT_EQ(decoded->rgba, c.rgba);
    }
}

TEST_F(PngRgbaTest, PngRgba_UnreadableFilesAreErrorsNamingThePath) {
    const fs::path not_png = dir / "not.png";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the decoder opens it.
    std::ofstream(not_png) << "<svg/>";
    for (const fs::path& path : {not_png, dir / "missing.png"}) {
        auto decoded = decode_png_rgba(path);
        ASSERT_FALSE(decoded);
        EXPECT_NE(decoded.error().message.find(path.string()), std::string::npos) << decoded.error().message;
    }
}

}  // namespace
