// Pictures in the device-independent layout, the pictures the scene is made of, and the one blend
// primitive. Rows are stored bottom-up, the stride is rounded to 4 bytes, pixels are 24-bit BGR or
// 8-bit indices into a palette kept as loaded.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Rect;

struct Surface {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 24;
    int stride = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> palette;  // 0x00RRGGBB (the BMP entry read little-endian): 2, 16 or 256 entries

    static int strideFor(int w, int bpp) { return ((bpp * w + 31) / 32) * 4; }
    void create(int w, int h, int bpp = 24) {
        width = w;
        height = h;
        bitsPerPixel = bpp;
        stride = strideFor(w, bpp);
        pixels.assign(static_cast<size_t>(stride) * static_cast<size_t>(h), 0);
        palette.assign(bpp == 1 ? 2 : bpp == 4 ? 16 : bpp == 8 ? 256 : 0, 0);
    }
    void release() { *this = Surface{}; }
    // The single test for a loaded picture.
    bool loaded() const { return width > 0 && height > 0; }
    // Row y counted from the top.
    uint8_t* row(int y) { return pixels.data() + static_cast<size_t>(height - 1 - y) * stride; }
    const uint8_t* row(int y) const { return pixels.data() + static_cast<size_t>(height - 1 - y) * stride; }
    uint8_t* at(int x, int y) { return row(y) + static_cast<size_t>(x) * 3; }
    const uint8_t* at(int x, int y) const { return row(y) + static_cast<size_t>(x) * 3; }
    void fill(uint8_t b, uint8_t g, uint8_t r) { fillRect(0, 0, width, height, uint32_t(b) << 16 | g << 8 | r); }
    // Right and bottom exclusive; colour 0x00BBGGRR. Clipped to the surface. 24-bit surfaces only.
    void fillRect(int left, int top, int right, int bottom, uint32_t colour);
};

// Copies the inclusive rectangle r of `from` to the same place in `to` (both 24-bit), clipped to both.
void copyRect(const Surface& from, Surface& to, const Rect& r);
// copyRect from `from` to `to` and then from `to` to `also`, with each row read once when the three
// are alike in size (24-bit).
void copyRectTwice(const Surface& from, Surface& to, Surface& also, const Rect& r);
// Copies w x h pixels from (sx, sy) of `from` to (dx, dy) of `to`, clipped to both (24-bit).
void blit(const Surface& from, int sx, int sy, Surface& to, int dx, int dy, int w, int h);

enum ImageMode : int32_t { ModeLeftUp = 0, ModeAlpha = 1, ModeColorKey = 2, ModeCopy = 3, ModeRightUp = 4 };
enum AnimMode : int32_t { AnimLoop = 0, AnimOnce = 1, AnimPingPong = 2, AnimNone = 3 };

// One picture and how it is drawn: transparency, opacity, animation cells, and the tag it came from.
struct ImageSurface {
    Surface dib;
    std::string tag;
    uint32_t animStart = 0;
    int32_t animStep = 1;
    int32_t keyRed = 0, keyGreen = 0, keyBlue = 0;
    int32_t keyIndex = 0;
    bool premultiplied = false;  // text sprites: colour already weighted by coverage
    int32_t mode = ModeCopy;
    int32_t opacity = -1;  // -1 opaque, else 0..255
    int32_t currentCell = 0;
    int32_t cellCount = 1;
    int32_t cellDelay = 0;  // ms per cell; -1: cellDelays; 0xFFFFFF: no animation
    std::vector<int32_t> cellDelays;
    int32_t animMode = AnimLoop;

    bool loaded() const { return dib.loaded(); }
    int cellWidth() const { return cellCount > 0 ? dib.width / cellCount : dib.width; }
    int visibleWidth() const { return mode == ModeAlpha ? cellWidth() / 2 : cellWidth(); }
    int height() const { return dib.height; }
    void release() {
        dib.release();
        premultiplied = false;
        tag.clear();
    }
    void reset() { *this = ImageSurface{}; }
};

// The product table of every blend: [a][b] = a * b / 255.
struct BlendTable {
    uint8_t t[256][256];
    BlendTable();
};
const BlendTable& blendTable();

// Draws `src` (its current cell) at (x, y) onto the 24-bit `target` with its mode, key, mask and
// opacity. clip is inclusive in target coordinates (null = the whole target); it is further limited
// to the screen (screenW x screenH) and to the target itself.
void drawImage(ImageSurface& src, Surface& target, const Rect* clip, int x, int y, int screenW, int screenH);
