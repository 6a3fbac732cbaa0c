/*
 * Builds image files in memory for the tests. A pixel function returns 0xRRGGBB for each
 * coordinate; for BMP it fills a Surface that the BMP encoder turns into file bytes, while JPEG
 * and PNG go through libjpeg and libpng straight from the function. pixelAt reads a surface pixel
 * back in the same packed form, so colours written here compare directly with expected values.
 * Each writer returns the file as a std::string that a test can store under any name.
 */
#include "graphics/pictures.h"
#include "graphics/decode/bmp.h"

#include <jpeglib.h>
#include <png.h>

#include <cstring>
#include <vector>

// Surface bytes run blue, green, red, the reverse of the packed value.
Surface makeSurface(int w, int h, const PixelFn& colour) {
    Surface s;
    s.create(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = colour(x, y);
            uint8_t* p = s.at(x, y);
            p[0] = c & 0xFF;
            p[1] = (c >> 8) & 0xFF;
            p[2] = (c >> 16) & 0xFF;
        }
    return s;
}

std::string bmpFile(const Surface& s) {
    std::vector<uint8_t> b = encodeBmp(s);
    return std::string(b.begin(), b.end());
}

std::string bmpFile(int w, int h, const PixelFn& colour) { return bmpFile(makeSurface(w, h, colour)); }

// Palette entries are copied from index 0 up. Each pixel byte is the index the function returns,
// truncated to 8 bits.
std::string bmp8File(int w, int h, const std::vector<uint32_t>& palette, const std::function<int(int, int)>& index) {
    Surface s;
    s.create(w, h, 8);
    for (size_t i = 0; i < palette.size(); ++i) s.palette[i] = palette[i];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.row(y)[x] = static_cast<uint8_t>(index(x, y));
    return bmpFile(s);
}

std::string solidBmp(int w, int h, uint32_t rgb) {
    return bmpFile(w, h, [rgb](int, int) { return rgb; });
}

std::string jpegFile(int w, int h, const PixelFn& colour) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // Uses libjpeg's standard error handler, which exits the process on a fatal error instead of
    // returning.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With out null, libjpeg allocates the output buffer itself, and it is released with free
    // after copying.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    // The highest quality keeps decoded colours close to the input.
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t v = colour(x, y);
            // libjpeg takes red, green, blue order here, unlike the Surface byte order.
            row[x * 3] = (v >> 16) & 0xFF;
            row[x * 3 + 1] = (v >> 8) & 0xFF;
            row[x * 3 + 2] = v & 0xFF;
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string bytes(reinterpret_cast<char*>(out), size);
    free(out);
    return bytes;
}

std::string pngFile(int w, int h, const PixelFn& colour, const std::function<int(int, int)>& alpha) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(w);
    img.height = static_cast<png_uint_32>(h);
    img.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = colour(x, y);
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = (c >> 16) & 0xFF;
            p[1] = (c >> 8) & 0xFF;
            p[2] = c & 0xFF;
            p[3] = static_cast<uint8_t>(alpha(x, y));
        }
    png_alloc_size_t size = 0;
    // The first call, with a null buffer, only reports the size needed. The second writes into a
    // string of that size, which is then trimmed to the size actually written.
    png_image_write_to_memory(&img, nullptr, &size, 0, px.data(), 0, nullptr);
    std::string bytes(size, '\0');
    png_image_write_to_memory(&img, bytes.data(), &size, 0, px.data(), 0, nullptr);
    bytes.resize(size);
    return bytes;
}

uint32_t pixelAt(const Surface& s, int x, int y) {
    const uint8_t* p = s.at(x, y);
    // The inverse of makeSurface: byte 2 is red and byte 0 is blue.
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
