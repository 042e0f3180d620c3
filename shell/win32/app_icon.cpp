/*
 * Turns a block of RGBA bytes into a Windows icon: it checks the byte count, copies the pixels
 * into a 32-bit bitmap with red and blue swapped, adds a one-bit mask and has Windows build the
 * icon from the pair. Both bitmaps last only for the call, while the icon passes to the caller.
 */
#include "app_icon.hpp"

#include <string>

namespace lorvane::shell::win32 {

Result<UniqueIcon> make_icon(const RgbaImage& image) {
    // Widening before multiplying keeps the product from overflowing int; a 16x16 image needs 16 *
    // 16 * 4 = 1024 bytes.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
        return make_error("icon image of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                          " pixels has " + std::to_string(image.rgba.size()) + " bytes");
    }
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = image.width;
    header.bV5Height = -image.height;  // rows from the top, as the image keeps them
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;

    void* bits = nullptr;
    UniqueBitmap colour(
        CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!colour || bits == nullptr) return make_error("cannot create the icon's colour bitmap");
    auto* out = static_cast<std::uint8_t*>(bits);
    // The masks put blue in the lowest byte, so RGBA 10 20 30 FF is stored as 30 20 10 FF. Rows of
    // 32-bit pixels need no padding, so one index serves both buffers.
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        out[i + 0] = image.rgba[i + 2];
        out[i + 1] = image.rgba[i + 1];
        out[i + 2] = image.rgba[i + 0];
        out[i + 3] = image.rgba[i + 3];
    }
    GdiFlush();
    // With an alpha channel the mask is not used for drawing, but an icon must have one.
    UniqueBitmap mask(CreateBitmap(image.width, image.height, 1, 1, nullptr));
    if (!mask) return make_error("cannot create the icon's mask");

    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask.get();
    info.hbmColor = colour.get();
    HICON icon = CreateIconIndirect(&info);  // copies both bitmaps
    if (icon == nullptr) return make_error("cannot create the icon: error " + std::to_string(GetLastError()));
    return UniqueIcon(icon);
}

}  // namespace lorvane::shell::win32
