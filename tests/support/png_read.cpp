/*
 * Reads a PNG with libpng's simplified API, converting it to 8-bit RGB with packed rows; a failure
 * at either step gives an empty picture.
 */
#include "support/png_read.h"

#include <png.h>

RgbPicture readPng(const std::string& path) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return {};
    img.format = PNG_FORMAT_RGB;
    RgbPicture p;
    p.rgb.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, p.rgb.data(), 0, nullptr)) return {};
    p.width = static_cast<int>(img.width);
    p.height = static_cast<int>(img.height);
    return p;
}
