/*
 * Encodes a surface as an 8-bit-per-channel RGB PNG into a memory vector through libpng's custom
 * write callback, then hands the bytes to writeFileAtomically. Palette surfaces are expanded
 * through their palette; other surfaces are read as three bytes per pixel in B, G, R order.
 */
#include "platform/png_write.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "core/surface.h"
#include "platform/game_files.h"

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void noFlush(png_structp) {}

}  // namespace

bool writePng(const Surface& s, const std::string& path) {
    if (s.width <= 0 || s.height <= 0) return false;
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    std::vector<unsigned char> rowBuf(static_cast<size_t>(s.width) * 3);
    // libpng reports errors by jumping back here; rowBuf and out are already built by then, and
    // the write struct is destroyed before returning false.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < s.height; ++y) {
        const uint8_t* src = s.row(y);
        for (int x = 0; x < s.width; ++x) {
            uint32_t c;
            if (s.bitsPerPixel == 8) {
                uint32_t idx = src[x];
                // Palette entries hold red in bits 16–23, green in 8–15 and blue in 0–7; an index
                // past the palette's end gives black.
                c = idx < s.palette.size() ? s.palette[idx] : 0;
                rowBuf[x * 3] = static_cast<unsigned char>(c >> 16);
                rowBuf[x * 3 + 1] = static_cast<unsigned char>(c >> 8);
                rowBuf[x * 3 + 2] = static_cast<unsigned char>(c);
            } else {
                // Source bytes B, G, R are swapped into the PNG's R, G, B order.
                rowBuf[x * 3] = src[x * 3 + 2];
                rowBuf[x * 3 + 1] = src[x * 3 + 1];
                rowBuf[x * 3 + 2] = src[x * 3];
            }
        }
        png_write_row(png, rowBuf.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return writeFileAtomically(path, out.data(), out.size());
}
