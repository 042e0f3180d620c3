#pragma once

// The application's RGBA glyph as a Windows icon, for the tray and the window.

#include <windows.h>

#include "lorvane/shell/image.hpp"
#include "lorvane/shell/result.hpp"

namespace lorvane::shell::win32 {

// An icon handle, destroyed when its owner goes.
class IconHandle {
public:
    explicit IconHandle(HICON icon) : icon_(icon) {}
    IconHandle(IconHandle&& other) noexcept : icon_(other.icon_) { other.icon_ = nullptr; }
    IconHandle& operator=(IconHandle&& other) noexcept;
    IconHandle(const IconHandle&) = delete;
    IconHandle& operator=(const IconHandle&) = delete;
    ~IconHandle();

    HICON get() const { return icon_; }

private:
    HICON icon_ = nullptr;
};

// A 32-bit icon whose alpha channel is the image's: straight, not premultiplied, as
// Windows takes icon pixels. Fails for an empty image or one whose bytes do not match its size.
Result<IconHandle> make_icon(const RgbaImage& image);

}  // namespace lorvane::shell::win32
