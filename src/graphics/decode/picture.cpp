// Picture files in memory: BMP, JPEG (libjpeg-turbo) and PNG (libpng), chosen by the file extension.
#include <png.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "graphics/decode/picture.h"

#include "core/sjis.h"
#include "graphics/decode/bmp.h"
#include "platform/memory_budget.h"

namespace {

// The PNG path checks against half of this, because a picture with transparency is made twice as
// wide.
constexpr int64_t maxPixels = 64LL * 1024 * 1024;  // larger pictures are refused, not allocated

// The first member must be the jpeg_error_mgr. libjpeg holds only a pointer to it, and jpegFail
// casts that pointer back to the whole struct to reach the jump buffer and the message.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// This replaces libjpeg's error_exit. It formats the failure into the message buffer and jumps
// back to the setjmp in decodeJpeg instead of returning.
void jpegFail(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, err->message);
    longjmp(err->jump, 1);
}

// Warnings and trace messages are dropped; only fatal errors reach jpegFail.
void jpegQuiet(j_common_ptr, int) {}

bool decodeJpeg(Surface& s, const std::vector<char>& bytes, std::string& why) {
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegQuiet;
    // A nonzero return means a libjpeg call below failed through jpegFail. The surface is released
    // because it may already be partly filled.
    if (setjmp(err.jump)) {
        why = err.message;
        jpeg_destroy_decompress(&info);
        s.release();
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // The size is checked from the header alone, before jpeg_start_decompress and the surface
    // allocation. The product is taken in 64 bits, since 65536 x 65536 would overflow 32.
    if (static_cast<int64_t>(info.image_width) * info.image_height > maxPixels) {
        jpeg_destroy_decompress(&info);
        why = "画像の大きさが不正です";
        return false;
    }
    // libjpeg writes blue, green, red bytes, which go straight into the 24-bit rows, as the PNG
    // path's BGRA bytes do.
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    // claimMemory may throw. The decompressor is destroyed before the exception passes on, because
    // nothing else would free it.
    try {
        claimMemory(static_cast<size_t>(Surface::strideFor(static_cast<int>(info.output_width), 24)) *
                    info.output_height);
    } catch (...) {
        jpeg_destroy_decompress(&info);
        throw;
    }
    s.create(static_cast<int>(info.output_width), static_cast<int>(info.output_height), 24);
    // Each call writes the next scanline into its own surface row and advances output_scanline.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = s.row(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// A PNG with transparency becomes an alpha picture: every cell holds its colour beside its mask
// (255 - alpha), the layout the engine's own alpha pictures use.
bool decodePng(ImageSurface& img, const std::vector<char>& bytes, std::string& why) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        why = png.message;
        return false;
    }
    // Zero sizes are refused here, so the cell and row arithmetic below always has at least one
    // pixel.
    if (png.width == 0 || png.height == 0 || static_cast<int64_t>(png.width) * png.height > maxPixels / 2) {
        png_image_free(&png);
        why = "画像の大きさが不正です";
        return false;
    }
    // The alpha flag is taken before the format is overwritten. Asking for BGRA gives four bytes
    // per pixel even for opaque files, so the loop below always steps by 4.
    bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = PNG_FORMAT_BGRA;
    try {
        claimMemory(PNG_IMAGE_SIZE(png));
        // This claim covers the target as if it were twice as wide, even when the picture turns
        // out opaque.
        claimMemory(static_cast<size_t>(Surface::strideFor(static_cast<int>(png.width) * 2, 24)) * png.height);
    } catch (...) {
        png_image_free(&png);
        throw;
    }
    // A row stride of 0 in png_image_finish_read means tight rows of width*4 bytes, matching the
    // offset y*w*4 below.
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
        why = png.message;
        png_image_free(&png);
        return false;
    }
    int w = static_cast<int>(png.width), h = static_cast<int>(png.height);
    Surface& s = img.dib;
    int cells = img.cellCount > 0 ? img.cellCount : 1;
    int cw = w / cells;
    s.create(alpha ? w * 2 : w, h, 24);
    for (int y = 0; y < h; ++y) {
        const uint8_t* from = rgba.data() + static_cast<size_t>(y) * w * 4;
        uint8_t* to = s.row(y);
        for (int x = 0; x < w; ++x, from += 4) {
            int tx = x;
            if (alpha) {
                // Cell c of width cw becomes colour at 2*c*cw .. and mask right after it.
                int c = cw > 0 ? std::min(x / cw, cells - 1) : 0;
                tx = x + c * cw;
                uint8_t* m = to + static_cast<size_t>(tx + cw) * 3;
                if (tx + cw < s.width) m[0] = m[1] = m[2] = static_cast<uint8_t>(255 - from[3]);
            }
            uint8_t* p = to + static_cast<size_t>(tx) * 3;
            p[0] = from[0];
            p[1] = from[1];
            p[2] = from[2];
        }
    }
    // Opaque pictures leave img.mode as the caller set it.
    if (alpha) img.mode = ModeAlpha;
    return true;
}

// The text after the last dot, lowercased. A name with no dot gives an empty extension, which
// matches no format.
std::string extensionOf(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : lowerAscii(name.substr(dot + 1));
}

}  // namespace

// Only the name's extension chooses the decoder; the bytes themselves are not inspected.
bool decodePicture(ImageSurface& img, const std::string& name, const std::vector<char>& bytes,
                   std::string& why) {
    std::string ext = extensionOf(name);
    if (ext == "jpg" || ext == "jpeg") return decodeJpeg(img.dib, bytes, why);
    if (ext == "png") return decodePng(img, bytes, why);
    if (ext == "bmp")
        return loadBmpMemory(img.dib, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &why);
    why = "unknown picture format";
    return false;
}
