// The blend table, rectangle fills and copies, and drawImage: one inner loop per case so that the
// per-pixel work carries no tests except the colour-key comparison; the blends of whole rows are
// core/blend_rows.
#include "core/surface.h"

#include <algorithm>
#include <cstring>

#include "core/blend_rows.h"
#include "core/rect.h"

// Each entry is the product rounded down, so t[255][b] == b and t[0][b] == 0; for example
// t[128][128] is 16384 / 255 = 64.25, stored as 64.
BlendTable::BlendTable() {
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) t[a][b] = static_cast<uint8_t>(a * b / 255);
}

// A function-local static, so the 64 KiB table is built once, on the first call, and every later
// call shares it.
const BlendTable& blendTable() {
    static const BlendTable table;
    return table;
}

// Bytes are stored B, G, R, so the low byte of colour is written last; fill() packs its arguments
// as b << 16 | g << 8 | r so each one lands in its own byte. Nothing is drawn for surfaces that
// are not 24-bit, or when clipping leaves no area.
void Surface::fillRect(int left, int top, int right, int bottom, uint32_t colour) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width);
    bottom = std::min(bottom, height);
    if (bitsPerPixel != 24 || left >= right || top >= bottom) return;
    uint8_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    for (int y = top; y < bottom; ++y) {
        uint8_t* p = at(left, y);
        for (int x = left; x < right; ++x, p += 3) {
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    }
}

// A negative source origin moves the destination by the same amount and shrinks the size; for
// example sx = -5, dx = 10, w = 20 gives sx = 0, dx = 15, w = 15. A negative destination origin is
// handled the same way, and then the size is cut to fit both surfaces.
void blit(const Surface& from, int sx, int sy, Surface& to, int dx, int dy, int w, int h) {
    if (from.bitsPerPixel != 24 || to.bitsPerPixel != 24) return;
    if (sx < 0) { dx -= sx; w += sx; sx = 0; }
    if (sy < 0) { dy -= sy; h += sy; sy = 0; }
    if (dx < 0) { sx -= dx; w += dx; dx = 0; }
    if (dy < 0) { sy -= dy; h += dy; dy = 0; }
    w = std::min({w, from.width - sx, to.width - dx});
    h = std::min({h, from.height - sy, to.height - dy});
    if (w <= 0 || h <= 0) return;
    for (int y = 0; y < h; ++y) std::memmove(to.at(dx, dy + y), from.at(sx, sy + y), static_cast<size_t>(w) * 3);
}

void copyRect(const Surface& from, Surface& to, const Rect& r) {
    // Turns the inclusive edges into a size: {10, 10, 19, 19} becomes 10 x 10, and a default Rect
    // (right -1) gives width 0, so nothing is copied.
    blit(from, r.left, r.top, to, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
}

// The fallback copies into `also` from `to`, so `also` gets what `to` holds after the first copy.
// The single-read path needs all three surfaces to share width, height and stride, so one clipped
// row offset is valid in each.
void copyRectTwice(const Surface& from, Surface& to, Surface& also, const Rect& r) {
    auto alike = [&](const Surface& s) {
        return s.width == from.width && s.height == from.height && s.bitsPerPixel == 24 && s.stride == from.stride;
    };
    if (from.bitsPerPixel != 24 || !alike(to) || !alike(also)) {
        copyRect(from, to, r);
        copyRect(to, also, r);
        return;
    }
    const int left = std::max(r.left, 0), right = std::min(r.right, from.width - 1);
    const int top = std::max(r.top, 0), bottom = std::min(r.bottom, from.height - 1);
    // An empty vertical range needs no test here, because the loop below then runs zero times.
    if (left > right) return;
    const size_t bytes = static_cast<size_t>(right - left + 1) * 3;
    for (int y = top; y <= bottom; ++y) {
        const uint8_t* row = from.at(left, y);
        std::memcpy(to.at(left, y), row, bytes);
        std::memcpy(also.at(left, y), row, bytes);  // the row is still in the cache
    }
}

namespace {

// What one call of drawImage works on, after clipping: w x h pixels from source column sx (and the
// mask column mx) of rows sy.., to target (x, y)...
struct Span {
    const Surface* src;
    Surface* dst;
    // sx and mx are pixel columns that the callers add to srcRow(); x is already applied inside
    // dstRow().
    int sx, mx, sy, x, y, w, h;
    const uint8_t* srcRow(int i) const { return src->row(sy + i); }
    uint8_t* dstRow(int i) const { return dst->row(y + i) + static_cast<size_t>(x) * 3; }
};

// Alpha pictures: the mask's blue byte is the weight of the target, for all three channels.
void alphaBlend(const Span& s, int alpha) {
    // Prefetching only while i + 2 < h keeps the fetched addresses inside the drawn rows. The mask
    // span is fetched separately because it lies visibleWidth pixels to the right of the colour
    // span.
    const int bytes = s.w * 3;
    for (int i = 0; i < s.h; ++i) {
        const uint8_t* row = s.srcRow(i);
        if (i + 2 < s.h) {
            // Rows lie a stride apart (bottom-up): the spans two rows on are fetched while this one blends.
            const uint8_t* next = s.srcRow(i + 2);
            uint8_t* nextDst = s.dstRow(i + 2);
            for (int k = 0; k < bytes; k += 64) {
                __builtin_prefetch(next + s.sx * 3 + k);
                __builtin_prefetch(next + s.mx * 3 + k);
                __builtin_prefetch(nextDst + k, 1);
            }
        }
        blendMaskedRow(s.dstRow(i), row + s.sx * 3, row + s.mx * 3, s.w, alpha);
    }
}

// Needed because premultiplied colour plus the kept target can pass 255, for example 200 + 100.
inline uint8_t saturate(unsigned v) { return static_cast<uint8_t>(v > 255 ? 255 : v); }

// Text sprites: the colour is already weighted, so it is added to what the mask lets through.
void alphaPremultiplied(const Span& s, const BlendTable& bt, int alpha) {
    // With no opacity, row 255 is the identity, so the colour is added unscaled. Example: alpha
    // 128 and colour 200 give 100; mask 128 and target 100 keep 50; the result is 150.
    const uint8_t* weight = bt.t[alpha < 0 ? 255 : alpha];
    for (int i = 0; i < s.h; ++i) {
        const uint8_t* row = s.srcRow(i);
        const uint8_t* c = row + s.sx * 3;
        const uint8_t* m = row + s.mx * 3;
        uint8_t* d = s.dstRow(i);
        for (int j = 0; j < s.w; ++j, c += 3, m += 3, d += 3) {
            const uint8_t* keep = bt.t[m[0]];
            d[0] = saturate(weight[c[0]] + keep[d[0]]);
            d[1] = saturate(weight[c[1]] + keep[d[1]]);
            d[2] = saturate(weight[c[2]] + keep[d[2]]);
        }
    }
}

void copyOpaque24(const Span& s) {
    for (int i = 0; i < s.h; ++i) std::memcpy(s.dstRow(i), s.srcRow(i) + s.sx * 3, static_cast<size_t>(s.w) * 3);
}

// The weight passed is 255 - alpha, and the length is given in bytes (w * 3), not in pixels.
void copyWeighted24(const Span& s, int alpha) {
    for (int i = 0; i < s.h; ++i) blendConstantRow(s.dstRow(i), s.srcRow(i) + s.sx * 3, 255 - alpha, s.w * 3);
}

// Only a pixel equal to the key in all three bytes is skipped; the target keeps its own value
// there.
void keyOpaque24(const Span& s, const uint8_t key[3]) {
    for (int i = 0; i < s.h; ++i) {
        const uint8_t* c = s.srcRow(i) + s.sx * 3;
        uint8_t* d = s.dstRow(i);
        for (int j = 0; j < s.w; ++j, c += 3, d += 3)
            if (c[0] != key[0] || c[1] != key[1] || c[2] != key[2]) {
                d[0] = c[0]; d[1] = c[1]; d[2] = c[2];
            }
    }
}

// Only called with alpha in 0..255. Because each product is rounded down, take[c] + keep[d] is at
// most (alpha * c + (255 - alpha) * d) / 255 <= 255, so no saturation is needed.
void keyWeighted24(const Span& s, const uint8_t key[3], const BlendTable& bt, int alpha) {
    const uint8_t* take = bt.t[alpha];
    const uint8_t* keep = bt.t[255 - alpha];
    for (int i = 0; i < s.h; ++i) {
        const uint8_t* c = s.srcRow(i) + s.sx * 3;
        uint8_t* d = s.dstRow(i);
        for (int j = 0; j < s.w; ++j, c += 3, d += 3)
            if (c[0] != key[0] || c[1] != key[1] || c[2] != key[2]) {
                d[0] = static_cast<uint8_t>(take[c[0]] + keep[d[0]]);
                d[1] = static_cast<uint8_t>(take[c[1]] + keep[d[1]]);
                d[2] = static_cast<uint8_t>(take[c[2]] + keep[d[2]]);
            }
    }
}

// 8-bit sources: key < 0 means no key; alpha < 0 opaque.
void palette8(const Span& s, const uint8_t bgr[256][3], int key, const BlendTable& bt, int alpha) {
    // When alpha < 0 these rows go unused, since opaque pixels are copied straight from the
    // palette.
    const uint8_t* take = bt.t[alpha < 0 ? 255 : alpha];
    const uint8_t* keep = bt.t[alpha < 0 ? 0 : 255 - alpha];
    for (int i = 0; i < s.h; ++i) {
        // Source pixels are one byte each, so sx is added unscaled, while the target moves 3 bytes
        // a pixel.
        const uint8_t* c = s.srcRow(i) + s.sx;
        uint8_t* d = s.dstRow(i);
        for (int j = 0; j < s.w; ++j, d += 3) {
            int index = c[j];
            // key is -1 when there is no key, and that never equals an index, which is always
            // 0..255.
            if (index == key) continue;
            const uint8_t* p = bgr[index];
            if (alpha < 0) {
                d[0] = p[0]; d[1] = p[1]; d[2] = p[2];
            } else {
                d[0] = static_cast<uint8_t>(take[p[0]] + keep[d[0]]);
                d[1] = static_cast<uint8_t>(take[p[1]] + keep[d[1]]);
                d[2] = static_cast<uint8_t>(take[p[2]] + keep[d[2]]);
            }
        }
    }
}

}  // namespace

void drawImage(ImageSurface& img, Surface& target, const Rect* clip, int x, int y, int screenW, int screenH) {
    const Surface& src = img.dib;
    // img is taken non-const because its cell count and current cell are put back into range
    // below.
    if (!src.loaded() || !target.loaded() || target.bitsPerPixel != 24) return;
    int left = 0, top = 0, right = target.width - 1, bottom = target.height - 1;
    if (clip) {
        left = clip->left;
        top = clip->top;
        right = clip->right;
        bottom = clip->bottom;
    }
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min({right, screenW - 1, target.width - 1});
    bottom = std::min({bottom, screenH - 1, target.height - 1});

    if (img.cellCount < 1) img.cellCount = 1;
    if (img.currentCell >= img.cellCount) img.currentCell = img.cellCount - 1;
    if (img.currentCell < 0) img.currentCell = 0;  // a negative cell would read before the bitmap
    // Only full 256-entry 8-bit palettes are drawn; 1-bit and 4-bit pictures fall to the return
    // below.
    bool paletted = src.bitsPerPixel == 8 && src.palette.size() == 256;
    if (src.bitsPerPixel != 24 && !paletted) return;
    if (img.mode == ModeAlpha && paletted) return;

    // In ModeAlpha each cell holds the colour in its left half and the mask in its right half, so
    // mx = sx + visibleWidth. Example: width 200 and 2 cells give cellWidth 100 and visible width
    // 50; cell 1 has sx = 100 and mx = 150.
    int w = img.visibleWidth(), h = src.height;
    int sx = img.cellWidth() * img.currentCell, sy = 0;
    // Clipping on the left moves into the source: x = -10, left = 0, w = 50 gives sx += 10, w =
    // 40, x = 0.
    if (x < left) {
        sx += left - x;
        w -= left - x;
        x = left;
    }
    if (x + w - 1 > right) w = right - x + 1;
    if (y < top) {
        sy += top - y;
        h -= top - y;
        y = top;
    }
    if (y + h - 1 > bottom) h = bottom - y + 1;
    if (w <= 0 || h <= 0) return;

    Span s{&src, &target, sx, sx + img.visibleWidth(), sy, x, y, w, h};
    const BlendTable& bt = blendTable();
    // Opacities above 255 are treated as 255; any negative value means opaque.
    int alpha = img.opacity < 0 ? -1 : std::min(img.opacity, 255);
    int mode = img.mode;

    if (paletted) {
        uint8_t bgr[256][3];
        // Palette entries are 0x00RRGGBB, so the low byte is blue, matching the B, G, R order of
        // the target.
        for (int i = 0; i < 256; ++i) {
            uint32_t c = src.palette[static_cast<size_t>(i)];
            bgr[i][0] = c & 0xFF;
            bgr[i][1] = (c >> 8) & 0xFF;
            bgr[i][2] = (c >> 16) & 0xFF;
        }
        int key = -1;
        // In the two corner modes the key is the index of the top row's first or last pixel of the
        // whole bitmap, not of the current cell.
        if (mode == ModeLeftUp) key = src.row(0)[0];
        else if (mode == ModeRightUp) key = src.row(0)[src.width - 1];
        else if (mode == ModeColorKey) key = img.keyIndex;
        palette8(s, bgr, key, bt, alpha);
        return;
    }
    if (mode == ModeAlpha) {
        if (img.premultiplied) alphaPremultiplied(s, bt, alpha);
        else alphaBlend(s, alpha);
        return;
    }
    if (mode == ModeLeftUp || mode == ModeRightUp || mode == ModeColorKey) {
        uint8_t key[3];
        // The key is stored in memory order, blue first, so it compares directly with source
        // bytes.
        if (mode == ModeColorKey) {
            key[0] = static_cast<uint8_t>(img.keyBlue);
            key[1] = static_cast<uint8_t>(img.keyGreen);
            key[2] = static_cast<uint8_t>(img.keyRed);
        } else {
            const uint8_t* p = src.row(0) + (mode == ModeLeftUp ? 0 : (src.width - 1) * 3);
            std::memcpy(key, p, 3);
        }
        if (alpha < 0) keyOpaque24(s, key);
        else keyWeighted24(s, key, bt, alpha);
        return;
    }
    // ModeCopy, and any mode value not handled above, ends here.
    if (alpha < 0) copyOpaque24(s);
    else copyWeighted24(s, alpha);
}
