// Drawing glyph cells into 24-bit surfaces: the message window's characters, text sprites and strings
// drawn with the window's glyphs.
#pragma once
#include <cstdint>
#include <string>

#include "core/surface.h"
#include "engine/text_state.h"
#include "platform/glyphs.h"

struct Colour {
    uint8_t r, g, b;
};
Colour packedColour(int32_t rgb);

// One cell's coverage blended into the surface at (x0, y0), and into the text layer when one is
// given; with the shadow to the right, or at (dx, dy) when offsetSet.
void blendCell(Surface& s, TextLayer* layer, const GlyphCell& cell, int x0, int y0, Colour c, bool shadow, bool offsetSet,
               int dx, int dy);

// For tests: false makes blendCell use its 16-byte form even where the processor has wider registers
// (the results are the same).
void useWidestGlyphKernel(bool on);

// One string drawn with the message-window glyph code into a 24-bit surface at (x, y): characters
// taken two bytes at a time (blanks and tabs skipped), character k at x + k * advance, coverage
// blended as the window blends it. Text sprites and string images use it.
struct StringStyle {
    int glyphW = 26, glyphH = 26, advance = 26;
    bool bold = true, shadow = true;
    std::string face;  // Shift-JIS; empty: the default face
};
void drawStringToSurface(GlyphCache& glyphs, Surface& target, int x, int y, const std::string& text,
                         const StringStyle& s, uint32_t rgb);
