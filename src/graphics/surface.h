// A picture in the device-independent layout: rows bottom-up, stride rounded to 4 bytes,
// 24-bit BGR pixels, or 8-bit indices into a palette kept as loaded.
#pragma once
#include <cstdint>
#include <vector>

struct Surface {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 24;
    int stride = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> palette;  // 0x00RRGGBB, for 8-bit pictures

    void create(int w, int h, int bpp = 24) {
        width = w;
        height = h;
        bitsPerPixel = bpp;
        stride = ((w * bpp / 8) + 3) & ~3;
        pixels.assign(static_cast<size_t>(stride) * static_cast<size_t>(h), 0);
        palette.clear();
    }
    // Row y counted from the top.
    uint8_t* row(int y) { return pixels.data() + static_cast<size_t>(height - 1 - y) * stride; }
    const uint8_t* row(int y) const { return pixels.data() + static_cast<size_t>(height - 1 - y) * stride; }
    void fill(uint8_t b, uint8_t g, uint8_t r) {
        for (int y = 0; y < height; ++y) {
            uint8_t* p = row(y);
            for (int x = 0; x < width; ++x, p += 3) { p[0] = b; p[1] = g; p[2] = r; }
        }
    }
};
