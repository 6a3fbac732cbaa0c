// Cursor files: .cur directories of bitmaps with AND masks (or PNGs), and .ani animations of them.
#include "graphics/decode/cursor.h"

#include <algorithm>
#include <cstring>

#include "core/bytes.h"
#include "graphics/decode/picture.h"

namespace {

struct Bytes {
    const uint8_t* p;
    size_t n;
    // Checks at first so that n - at cannot wrap. With n = 10 and at = 8, a len of 4 fails because
    // 4 > 2.
    bool has(size_t at, size_t len) const { return at <= n && len <= n - at; }
};

// The frames of one animation, all together, stay far below the memory any game has.
constexpr size_t maxCursorPixels = size_t{16} << 20;

bool fail(std::string& why, const std::string& reason) {
    why = reason;
    return false;
}

// One picture of a cursor directory: a device-independent bitmap (colour rows, then the AND mask).
bool decodeBitmap(Bytes b, CursorImage& img, std::string& why) {
    if (!b.has(0, 40)) return fail(why, "the picture header is cut short");
    uint32_t headerSize = le32(b.p);
    int32_t width = static_cast<int32_t>(le32(b.p + 4));
    int32_t doubleHeight = static_cast<int32_t>(le32(b.p + 8));
    int bpp = le16(b.p + 14);
    uint32_t compression = le32(b.p + 16), used = le32(b.p + 32);
    if (headerSize < 40 || !b.has(0, headerSize)) return fail(why, "the picture header has a wrong size");
    bool topDown = doubleHeight < 0;
    int64_t height = (topDown ? -int64_t(doubleHeight) : doubleHeight) / 2;
    if (width <= 0 || width > maxCursorSide || height <= 0 || height > maxCursorSide)
        return fail(why, "the picture claims a size of " + std::to_string(width) + " x " + std::to_string(height) +
                             " (at most " + std::to_string(maxCursorSide) + " x " + std::to_string(maxCursorSide) + ")");
    if (compression != 0 && compression != 3) return fail(why, "compressed cursor pictures are not read");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return fail(why, "a depth of " + std::to_string(bpp) + " bits");
    size_t paletteSize = bpp <= 8 ? (used ? std::min<size_t>(used, size_t{1} << bpp) : size_t{1} << bpp) : 0;
    // With compression 3 and a 40-byte header, three mask words follow the header. They are
    // skipped, and 32-bit pixels are read as blue, green, red, alpha directly.
    size_t at = headerSize + (compression == 3 && headerSize == 40 ? 12 : 0);
    const uint8_t* palette = b.p + at;
    at += paletteSize * 4;
    // Rows are padded to 4 bytes. A 20-pixel mask row takes 4 bytes, and a 20-pixel 24-bit row
    // takes (480 + 31) / 32 * 4 = 60 bytes.
    size_t colourStride = ((size_t(bpp) * width + 31) / 32) * 4, maskStride = ((size_t(width) + 31) / 32) * 4;
    const uint8_t* colour = b.p + at;
    // The palette lies before at, so this check also proves the palette is inside the picture.
    if (!b.has(at, colourStride * height)) return fail(why, "the picture's pixels are cut short");
    at += colourStride * height;
    bool hasMask = b.has(at, maskStride * height);
    // Only 32-bit pictures may lack the mask, since they can carry their own alpha.
    if (!hasMask && bpp != 32) return fail(why, "the picture's mask is cut short");
    const uint8_t* mask = b.p + at;

    img.width = width;
    img.height = static_cast<int>(height);
    img.rgba.assign(size_t(width) * height * 4, 0);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        // Stored rows run bottom-up unless the height was negative, while rgba is filled top-down.
        size_t stored = topDown ? size_t(y) : size_t(height - 1 - y);
        const uint8_t* row = colour + stored * colourStride;
        const uint8_t* maskRow = mask + stored * maskStride;
        for (int x = 0; x < width; ++x) {
            uint8_t* out = &img.rgba[(size_t(y) * width + x) * 4];
            uint8_t bgr[4] = {0, 0, 0, 255};
            if (bpp <= 8) {
                int bit = x * bpp;
                // Indices are packed from the high bits. At 4 bits and x = 3, bit is 12, so the
                // index is the low nibble of byte 1.
                int index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1 << bpp) - 1);
                // An index beyond the palette leaves the pixel opaque black.
                if (size_t(index) < paletteSize) std::memcpy(bgr, palette + index * 4, 3);
            } else {
                std::memcpy(bgr, row + size_t(x) * (bpp / 8), size_t(bpp / 8));
                if (bpp == 32 && bgr[3]) anyAlpha = true;
            }
            // A set mask bit marks the pixel transparent.
            bool transparent = hasMask && (maskRow[x / 8] >> (7 - x % 8)) & 1;
            out[0] = bgr[2];
            out[1] = bgr[1];
            out[2] = bgr[0];
            out[3] = bpp == 32 ? bgr[3] : transparent ? 0 : 255;
        }
    }
    // 32-bit pictures without any alpha take their transparency from the mask.
    if (bpp == 32 && !anyAlpha)
        for (int y = 0; y < height; ++y) {
            size_t stored = topDown ? size_t(y) : size_t(height - 1 - y);
            const uint8_t* maskRow = mask + stored * maskStride;
            for (int x = 0; x < width; ++x)
                img.rgba[(size_t(y) * width + x) * 4 + 3] = hasMask && (maskRow[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
        }
    return true;
}

bool decodePngPicture(Bytes b, CursorImage& img, std::string& why) {
    ImageSurface s;
    std::vector<char> bytes(reinterpret_cast<const char*>(b.p), reinterpret_cast<const char*>(b.p) + b.n);
    if (!decodePicture(s, "cursor.png", bytes, why)) return false;
    int w = s.visibleWidth(), h = s.height();
    if (w <= 0 || w > maxCursorSide || h <= 0 || h > maxCursorSide)
        return fail(why, "the picture claims a size of " + std::to_string(w) + " x " + std::to_string(h));
    if (s.dib.bitsPerPixel != 24) return fail(why, "the picture's depth is not read");
    img.width = w;
    img.height = h;
    img.rgba.assign(size_t(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* c = s.dib.at(x, y);
            uint8_t* out = &img.rgba[(size_t(y) * w + x) * 4];
            out[0] = c[2];
            out[1] = c[1];
            out[2] = c[0];
            // The mask's first byte is inverted, so 255 there means fully transparent.
            out[3] = s.mode == ModeAlpha ? static_cast<uint8_t>(255 - s.dib.at(w + x, y)[0]) : 255;
        }
    return true;
}

// A cursor (or icon) directory: its first picture and hot spot.
bool decodeDirectory(Bytes b, CursorImage& img, std::string& why) {
    // The header is a zero word, then type 1 for icons or 2 for cursors, then the entry count.
    if (!b.has(0, 6) || le16(b.p) != 0 || (le16(b.p + 2) != 1 && le16(b.p + 2) != 2))
        return fail(why, "it is not a cursor file");
    bool cursor = le16(b.p + 2) == 2;
    if (le16(b.p + 4) == 0) return fail(why, "the cursor file holds no picture");
    if (!b.has(6, 16)) return fail(why, "the cursor directory is cut short");
    // Only the first 16-byte entry is used: bytes 8 and 12 give the picture's size and offset.
    const uint8_t* entry = b.p + 6;
    uint32_t size = le32(entry + 8), offset = le32(entry + 12);
    if (!b.has(offset, size)) return fail(why, "the cursor's picture lies outside the file");
    Bytes pic{b.p + offset, size};
    bool png = size >= 8 && std::memcmp(pic.p, "\x89PNG", 4) == 0;
    if (!(png ? decodePngPicture(pic, img, why) : decodeBitmap(pic, img, why))) return false;
    // Only cursor entries hold a hot spot at bytes 4 and 6; icons get 0, 0. The hot spot is
    // clamped into the picture, so 40 in a 32-wide picture becomes 31.
    img.hotX = cursor ? std::min<int>(le16(entry + 4), img.width - 1) : 0;
    img.hotY = cursor ? std::min<int>(le16(entry + 6), img.height - 1) : 0;
    return true;
}

struct Chunk {
    // The fifth byte stays zero, so std::string(id) ends after the four-character id.
    char id[5] = {};
    Bytes data{nullptr, 0};
};

// The chunks of a RIFF list body, each checked to lie inside it.
bool chunks(Bytes b, std::vector<Chunk>& out, std::string& why) {
    size_t at = 0;
    // A trailing fragment shorter than a chunk header is ignored.
    while (at + 8 <= b.n) {
        Chunk c;
        std::memcpy(c.id, b.p + at, 4);
        uint32_t size = le32(b.p + at + 4);
        if (!b.has(at + 8, size)) return fail(why, "a chunk of the animation lies outside the file");
        c.data = {b.p + at + 8, size};
        out.push_back(c);
        if (out.size() > 4 * maxCursorFrames + 16) return fail(why, "the animation has too many chunks");
        // Odd-sized chunks are followed by one pad byte.
        at += 8 + size + (size & 1);
    }
    return true;
}

bool decodeAnimation(Bytes b, CursorFrames& out, std::string& why) {
    // The caller has already matched "RIFF"; the form type at byte 8 must be "ACON".
    if (!b.has(0, 12) || std::memcmp(b.p + 8, "ACON", 4) != 0) return fail(why, "it is not an animated cursor");
    // The declared size is trusted only as far as the file reaches. The 4 bytes of form type are
    // then taken off the chunk area.
    size_t riffSize = std::min<size_t>(le32(b.p + 4), b.n - 8);
    std::vector<Chunk> top;
    if (!chunks({b.p + 12, riffSize >= 4 ? riffSize - 4 : 0}, top, why)) return false;
    uint32_t frames = 0, steps = 0, jiffies = 0, flags = 0;
    bool header = false;
    std::vector<uint32_t> rates, order;
    std::vector<CursorImage> images;
    for (const Chunk& c : top) {
        std::string id(c.id);
        // Header fields used: frame count at 4, step count at 8, default rate at 28, flags at 32.
        if (id == "anih" && c.data.n >= 36) {
            header = true;
            frames = le32(c.data.p + 4);
            steps = le32(c.data.p + 8);
            jiffies = le32(c.data.p + 28);
            flags = le32(c.data.p + 32);
        } else if (id == "rate" || id == "seq ") {
            std::vector<uint32_t>& list = id == "rate" ? rates : order;
            // Repeated rate or seq chunks append to the same list, up to maxCursorFrames entries.
            for (size_t i = 0; i + 4 <= c.data.n && list.size() < maxCursorFrames; i += 4) list.push_back(le32(c.data.p + i));
        } else if (id == "LIST" && c.data.n >= 4 && std::memcmp(c.data.p, "fram", 4) == 0) {
            std::vector<Chunk> icons;
            if (!chunks({c.data.p + 4, c.data.n - 4}, icons, why)) return false;
            for (const Chunk& icon : icons) {
                if (std::string(icon.id) != "icon") continue;
                if (images.size() >= maxCursorFrames) return fail(why, "the animation has too many frames");
                CursorImage img;
                if (!decodeDirectory(icon.data, img, why)) return false;
                images.push_back(std::move(img));
            }
        }
    }
    if (!header) return fail(why, "the animation has no header");
    // Only animations whose frames are cursor or icon files, marked by flag bit 1, are read.
    if (!(flags & 1)) return fail(why, "animations of raw bitmaps are not read");
    if (images.empty()) return fail(why, "the animation has no frames");
    if (frames > maxCursorFrames || steps > maxCursorFrames)
        return fail(why, "the animation claims " + std::to_string(std::max(frames, steps)) + " frames (at most " +
                             std::to_string(maxCursorFrames) + ")");
    // Each step gets its own copy of a frame. seq maps step i to an image index, and without it
    // step i shows image i.
    size_t count = steps ? steps : images.size();
    size_t pixels = 0;
    for (size_t i = 0; i < count; ++i) {
        size_t frame = i < order.size() ? order[i] : i;
        if (frame >= images.size()) return fail(why, "the animation shows a frame it does not have");
        pixels += size_t(images[frame].width) * images[frame].height;
        // Pixels are summed per step, so a frame repeated by seq counts once for each showing.
        if (pixels > maxCursorPixels) return fail(why, "the animation's frames are too large together");
        out.frames.push_back(images[frame]);
        uint32_t rate = i < rates.size() ? rates[i] : jiffies;
        // Rates are in sixtieths of a second: 6 gives 100 ms. Each delay is capped at 60000 ms.
        out.delaysMs.push_back(static_cast<int>(std::min<uint64_t>(uint64_t(rate) * 1000 / 60, 60000)));
    }
    return true;
}

}  // namespace

bool decodeCursor(const std::vector<char>& bytes, CursorFrames& out, std::string& why) {
    // out is reset first, so a failure never leaves frames from an earlier call.
    out = {};
    Bytes b{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    if (b.n >= 4 && std::memcmp(b.p, "RIFF", 4) == 0) return decodeAnimation(b, out, why);
    CursorImage img;
    if (!decodeDirectory(b, img, why)) return false;
    out.frames.push_back(std::move(img));
    // A still cursor is one frame with delay 0.
    out.delaysMs.push_back(0);
    return true;
}
