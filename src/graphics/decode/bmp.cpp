// BMP files: reading (every uncompressed depth; 16 and 32 bits become 24) and writing (24 and 8 bits).
#include <algorithm>
#include <cstring>

#include "graphics/decode/bmp.h"

#include "core/bytes.h"
#include "platform/game_files.h"
#include "platform/memory_budget.h"

namespace {

// Stores the reason only when the caller asked for one, and returns false so each check can fail
// in a single statement.
bool fail(std::string* why, const char* reason) {
    if (why) *why = reason;
    return false;
}

// Extracts the channel selected by mask from a packed pixel, scaled to 0..255.
uint8_t channel(uint32_t pixel, uint32_t mask) {
    // A zero mask gives 0 for that channel. A nonzero mask is shifted down to its lowest set bit
    // and its value is scaled so a full field becomes 255. With mask 0x7C00 the shift is 10 and
    // max is 31, so a field of 16 gives 16 * 255 / 31 = 131. With 0xFF00 the shift is 8 and max is
    // 255, so the byte passes unchanged.
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    uint32_t max = mask >> shift;
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

constexpr int64_t maxPixels = 64LL * 1024 * 1024;  // larger pictures are refused, not allocated

}  // namespace

bool loadBmpMemory(Surface& s, const uint8_t* data, size_t size, std::string* why) {
    // The surface is released first, so every failure below leaves it empty rather than holding an
    // older picture.
    s.release();
    if (size < 54 || data[0] != 'B' || data[1] != 'M') return fail(why, "BMPファイルではありません");
    const uint8_t* info = data + 14;
    uint32_t headerSize = le32(info);
    int32_t width = static_cast<int32_t>(le32(info + 4));
    int32_t rawHeight = static_cast<int32_t>(le32(info + 8));
    int bpp = le16(info + 14);
    uint32_t compression = le32(info + 16);
    uint32_t coloursUsed = le32(info + 32);
    // size is at least 54 here, so size - 14 cannot wrap.
    if (headerSize < 40 || headerSize > size - 14) return fail(why, "情報ヘッダが不正です");
    bool topDown = rawHeight < 0;
    // Negating in 64 bits keeps a height of INT32_MIN from overflowing.
    int64_t height = topDown ? -static_cast<int64_t>(rawHeight) : rawHeight;
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > maxPixels)
        return fail(why, "画像の大きさが不正です");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return fail(why, "対応していない色数です");
    // Besides uncompressed data, only compression 3 is taken, and only for 16 or 32 bits, where
    // the masks describe the fields.
    if (compression != 0 && !(compression == 3 && (bpp == 16 || bpp == 32)))
        return fail(why, "圧縮されたBMPには対応していません");

    size_t pos = 14 + headerSize;
    uint32_t masks[3] = {0, 0, 0};  // red, green, blue for 16 and 32 bits
    if (bpp == 16) {
        masks[0] = 0x7C00; masks[1] = 0x03E0; masks[2] = 0x001F;
    } else if (bpp == 32) {
        masks[0] = 0xFF0000; masks[1] = 0xFF00; masks[2] = 0xFF;
    }
    if (compression == 3) {
        if (headerSize == 40) {  // the masks follow the header
            if (pos + 12 > size) return fail(why, "ファイルが途中で切れています");
            for (int i = 0; i < 3; ++i) masks[i] = le32(data + pos + 4 * i);
            pos += 12;
        } else {
            // Headers longer than 40 bytes carry the three masks inside themselves, right after
            // the first 40 bytes.
            for (int i = 0; i < 3; ++i) masks[i] = le32(info + 40 + 4 * i);
        }
    }

    int paletteMax = bpp <= 8 ? 1 << bpp : 0;
    // A colours-used count beyond what the depth allows is clamped: the palette never overflows.
    uint32_t paletteLength = bpp <= 8 ? (coloursUsed ? std::min<uint32_t>(coloursUsed, paletteMax) : paletteMax) : 0;
    // Entries written beyond the clamp are still in the file: the pixels follow all of them.
    uint64_t paletteBytes = bpp <= 8 ? 4ULL * std::max<uint64_t>(coloursUsed, paletteLength) : 4ULL * coloursUsed;
    // Depths above 8 have no palette to skip, whatever coloursUsed says.
    if (bpp > 8) paletteBytes = 0;
    // If the larger declared palette would run past the end, only the clamped entries are taken.
    // For example, 8 bits with coloursUsed 300 first tries 1200 bytes, then falls back to 1024.
    if (pos + paletteBytes > size) paletteBytes = 4ULL * paletteLength;
    if (pos + paletteBytes > size) return fail(why, "パレットが途中で切れています");
    const uint8_t* pal = data + pos;
    pos += paletteBytes;

    int srcStride = Surface::strideFor(width, bpp);
    uint64_t imageSize = static_cast<uint64_t>(srcStride) * static_cast<uint64_t>(height);
    // The pixels are first looked for right after the palette.
    if (pos + imageSize > size) {
        // Some writers put the pixels where the file header's offset says, after a larger gap.
        uint32_t offset = le32(data + 10);
        // Bytes 10..13 of the file header hold the pixel offset, which is used only if the whole
        // image fits after it.
        if (offset >= 54 && offset + imageSize <= size) pos = offset;
        else return fail(why, "画素データが途中で切れています");
    }
    const uint8_t* bits = data + pos;
    int h = static_cast<int>(height);

    // The memory budget is charged for the surface about to be created: its own depth up to 8 bits
    // and 24 bits otherwise.
    claimMemory(static_cast<size_t>(Surface::strideFor(width, bpp <= 8 ? bpp : 24)) * static_cast<size_t>(h));
    // Paletted and 24-bit rows keep their depth and are copied whole, since source and surface
    // share the row layout. A top-down file is reversed into the surface's bottom-up row order.
    if (bpp <= 8 || bpp == 24) {
        s.create(width, h, bpp);
        // The reserved fourth byte of each palette entry is masked off.
        for (uint32_t i = 0; i < paletteLength; ++i) s.palette[i] = le32(pal + 4 * i) & 0xFFFFFF;
        for (int y = 0; y < h; ++y) {
            const uint8_t* from = bits + static_cast<size_t>(topDown ? h - 1 - y : y) * srcStride;
            std::memcpy(s.pixels.data() + static_cast<size_t>(y) * s.stride, from, static_cast<size_t>(srcStride));
        }
        return true;
    }
    s.create(width, h, 24);
    int bytes = bpp / 8;
    for (int y = 0; y < h; ++y) {
        const uint8_t* from = bits + static_cast<size_t>(topDown ? h - 1 - y : y) * srcStride;
        uint8_t* to = s.pixels.data() + static_cast<size_t>(y) * s.stride;
        // Output bytes are blue, green, red, taken from masks 2, 1 and 0.
        for (int x = 0; x < width; ++x, from += bytes, to += 3) {
            uint32_t p = bytes == 2 ? le16(from) : le32(from);
            to[0] = channel(p, masks[2]);
            to[1] = channel(p, masks[1]);
            to[2] = channel(p, masks[0]);
        }
    }
    return true;
}

// The whole file is read before decoding, and a read failure leaves the surface released.
bool loadBmpFile(Surface& s, const GameFiles& files, const std::string& name, std::string* why) {
    s.release();
    std::optional<std::vector<char>> bytes = files.readAll(name);
    if (!bytes) return fail(why, "ファイルを読めません");
    return loadBmpMemory(s, reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), why);
}

// The file is a 14-byte file header and a 40-byte info header (54 bytes), the palette at 4 bytes
// per entry (8-bit pictures only), then the pixel rows as the surface holds them. A positive
// height marks them bottom-up.
std::vector<uint8_t> encodeBmp(const Surface& s) {
    std::vector<uint8_t> out;
    uint32_t paletteLength = s.bitsPerPixel == 8 ? static_cast<uint32_t>(s.palette.size()) : 0;
    uint32_t imageBytes = static_cast<uint32_t>(s.stride) * static_cast<uint32_t>(s.height);
    out.reserve(54 + 4 * paletteLength + imageBytes);
    putLe16(out, 19778);  // "BM"
    putLe32(out, 54 + 4 * paletteLength + imageBytes);
    putLe32(out, 0);
    putLe32(out, 54 + 4 * paletteLength);
    putLe32(out, 40);
    putLe32(out, static_cast<uint32_t>(s.width));
    putLe32(out, static_cast<uint32_t>(s.height));
    putLe16(out, 1);
    putLe16(out, static_cast<uint16_t>(s.bitsPerPixel));
    putLe32(out, 0);  // compression
    // Zero is allowed here for uncompressed data; readers take the size from the width, height and
    // depth.
    putLe32(out, 0);  // image size
    putLe32(out, 0);
    putLe32(out, 0);
    putLe32(out, paletteLength);
    putLe32(out, 0);
    for (uint32_t i = 0; i < paletteLength; ++i) putLe32(out, s.palette[i]);
    out.insert(out.end(), s.pixels.begin(), s.pixels.end());
    return out;
}

bool saveBmp(const Surface& s, GameFiles& files, const std::string& name) {
    // Only loaded 24- and 8-bit pictures are written. True only when the write reports ok.
    if (!s.loaded() || (s.bitsPerPixel != 24 && s.bitsPerPixel != 8)) return false;
    std::vector<uint8_t> bytes = encodeBmp(s);
    return files.write(name, bytes.data(), bytes.size()) == FileStatus::ok;
}
