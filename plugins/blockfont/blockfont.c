/* A glyph library for text sprites in character style 3.
 *
 *   dllfont "blockfont.dll"
 *   lsp 5, ":s/24,24,0,3;#ffff00あいう", 10, 10   ; style 3: each character comes from Font
 *   dllfont ""                                    ; back to the engine's own glyphs
 *
 * Font receives one character (two Shift-JIS bytes and a NUL), a width x height buffer of 32-bit
 * pixels, rows from the top, and the colour. Per pixel the four bytes in memory are coverage
 * (0 transparent .. 255 opaque), red, green, blue. This library draws every character as a framed
 * block with a pattern taken from the character's code: a stand-in for a real bitmap font. */
#include "velmora/plugin.h"

static void put(uint32_t* pixels, int width, int x, int y, int coverage, int red, int green, int blue) {
    unsigned char* p = (unsigned char*)&pixels[y * width + x];
    p[0] = (unsigned char)coverage;
    p[1] = (unsigned char)red;
    p[2] = (unsigned char)green;
    p[3] = (unsigned char)blue;
}

VELM_ENTRY int Font(const char* character, uint32_t* pixels, int width, int height, int red, int green, int blue,
                    const char* face) {
    (void)face;
    unsigned code = (unsigned char)character[0] << 8 | (unsigned char)character[1];
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x) {
            int frame = x == 1 || y == 1 || x == width - 2 || y == height - 2;
            int inside = (code >> ((x * 3 + y * 5) % 16)) & 1;
            if (frame || inside) put(pixels, width, x, y, 255, red, green, blue);
        }
    return 0;
}
