#include "png_rgba.hpp"

#include <png.h>

#include <string>

namespace lorvane::tools {

namespace {

// Releases whatever libpng still holds for an image, on every path out.
class PngImage {
public:
    PngImage() { image_.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image_); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;

    png_image* get() { return &image_; }

private:
    png_image image_{};
};

}  // namespace

shell::Result<DecodedImage> decode_png_rgba(const std::filesystem::path& path) {
    PngImage image;
    if (png_image_begin_read_from_file(image.get(), path.c_str()) == 0) {
        return shell::make_error(path.string() + ": " + image.get()->message);
    }
    image.get()->format = PNG_FORMAT_RGBA;
    // Sixteen-bit samples are sRGB-encoded like eight-bit ones; without this flag libpng
    // would take them for linear light and shift the colours while narrowing them.
    image.get()->flags |= PNG_IMAGE_FLAG_16BIT_sRGB;

    DecodedImage decoded;
    decoded.width = static_cast<int>(image.get()->width);
    decoded.height = static_cast<int>(image.get()->height);
    decoded.rgba.resize(PNG_IMAGE_SIZE(*image.get()));
    // A positive (default) row stride stores the rows from the top.
    if (png_image_finish_read(image.get(), nullptr, decoded.rgba.data(), 0, nullptr) == 0) {
        return shell::make_error(path.string() + ": " + image.get()->message);
    }
    return decoded;
}

}  // namespace lorvane::tools
