// The RGBA glyph as a Windows icon, read back from the icon itself: every channel in its place,
// alpha kept straight, rows from the top.
#include "app_icon.hpp"

#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace lorvane::shell::win32 {
namespace {

// The icon's colour pixels as 32-bit BGRA, rows from the top.
std::vector<std::uint8_t> icon_pixels(HICON icon, int width, int height) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return {};
    // GetIconInfo hands over copies of the icon's two bitmaps.
    const UniqueBitmap colour(info.hbmColor);
    const UniqueBitmap mask(info.hbmMask);
    BITMAPINFO request{};
    request.bmiHeader.biSize = sizeof request.bmiHeader;
    request.bmiHeader.biWidth = width;
    request.bmiHeader.biHeight = -height;
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    request.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, info.hbmColor, 0, height, pixels.data(), &request, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return rows == height ? pixels : std::vector<std::uint8_t>{};
}

TEST(AppIcon, KeepsEveryPixelWithItsAlpha) {
    // 2 by 2, each pixel distinct per channel, with transparent, half and opaque alpha.
    const std::array<std::uint8_t, 16> rgba{
        0x10, 0x20, 0x30, 0x00, 0xF0, 0x80, 0x01, 0x80,  //
        0x0B, 0x12, 0x15, 0xF2, 0xFF, 0xFF, 0xFF, 0xFF,  //
    };
    auto icon = make_icon(RgbaImage{2, 2, rgba});
    ASSERT_TRUE(icon.ok()) << icon.error().message;
    const std::vector<std::uint8_t> bgra{
        0x30, 0x20, 0x10, 0x00, 0x01, 0x80, 0xF0, 0x80,  //
        0x15, 0x12, 0x0B, 0xF2, 0xFF, 0xFF, 0xFF, 0xFF,  //
    };
    EXPECT_EQ(icon_pixels(icon->get(), 2, 2), bgra);

    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon->get(), &info));
    const UniqueBitmap colour(info.hbmColor);
    const UniqueBitmap mask(info.hbmMask);
    EXPECT_TRUE(info.fIcon);
}

TEST(AppIcon, RefusesImagesWhoseBytesDoNotMatchTheirSize) {
    const std::array<std::uint8_t, 12> three_pixels{};
    EXPECT_FALSE(make_icon(RgbaImage{2, 2, three_pixels}).ok());
    EXPECT_FALSE(make_icon(RgbaImage{0, 0, {}}).ok());
}

}  // namespace
}  // namespace lorvane::shell::win32
