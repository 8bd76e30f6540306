/*
 * Decodes a PNG file through libpng's simplified API into packed RGB bytes, or returns false with
 * libpng's message in error.
 */
#include "tests/gui/png_file.h"

#include <png.h>

bool decode_png(const std::string& path, DecodedPng& image, std::string& error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = png.message;
        return false;
    }
    // Set before the buffer is sized: PNG_IMAGE_SIZE depends on it, 760x560 at three bytes a pixel
    // making 1276800.
    png.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        error = png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}
