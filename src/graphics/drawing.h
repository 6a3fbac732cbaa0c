// What the drawing command families share: the two stretches, the screen filters and the frames of
// the shakes and the flash (kept apart from the commands so that the benchmarks time them alone),
// the bars and numbers that composition draws, and the copied screen that save files keep.
#pragma once
#include <cstdint>
#include <vector>

#include "core/rect.h"
#include "core/surface.h"

struct Engine;

// A rectangle given by its corner and size, as the stretching commands take it.
struct Area {
    int x = 0, y = 0, w = 0, h = 0;
};

// The whole screen as an inclusive rectangle.
Rect wholeScreen(const Engine& e);
// What the window shows, screen-sized (the display stands in for it before anything was shown).
Surface& windowPicture(Engine& e);

// The background drawn into the display as a transformed sprite centred at (x, y): x, y, scale x,
// scale y, rotation (drawbg2, and the plug-ins' DrawBG2).
void drawBackgroundTransformed(Engine& e, const int32_t v[5]);
// The sprite of a drawsp command (n, cell, opacity, ...) with its cell and opacity set (both clamped);
// null when sprite n has no picture (nothing is drawn then). n outside 0-999 is a script error.
ImageSurface* preparedSprite(Engine& e, const int32_t* v);

// A 24-bit copy of a picture (8-bit pictures through their palette); other depths give an empty one.
Surface as24Bit(const Surface& s);
// Nearest-pixel stretch of `from` (24-bit) over `to`, clipped to both; nothing for empty areas.
void stretchNearest(const Surface& from, const Area& src, Surface& to, const Area& dst);
// The smoothing stretch: an area-average (box) filter, each target pixel the average of the source
// pixels its footprint covers, weighted by how much of each it covers. Clipped like stretchNearest.
void stretchAreaAverage(const Surface& from, const Area& src, Surface& to, const Area& dst);

// The screen filters over r: negative 1 inverts before the monochrome tint, negative 2 after it.
struct ScreenFilters {
    int32_t negative = 0;
    bool monochrome = false;
    uint8_t red = 255, green = 255, blue = 255;
};
void applyScreenFilters(Surface& s, const Rect& r, const ScreenFilters& f);

// One shake frame: `from` drawn at (dx, dy) into `to`, the uncovered strips black.
void shakeFrame(const Surface& from, Surface& to, int dx, int dy);
// Flash frame i (4 … 31): the centre of `display` stretched over `work`, raised by 8·i, and drawn
// with opacity 64 over `scene`.
void flushoutFrame(const Surface& display, Surface& work, Surface& scene, int i);

// drawsp3: the picture (mode alpha) through the matrix m = (a, b; c, d) in thousandths about (x, y).
void drawThroughMatrix(ImageSurface& p, Surface& target, int x, int y, const int32_t m[4], int screenW, int screenH);

// Composition: the bars, then the numbers, over sceneSurface inside r.
void drawBarsAndNumbers(Engine& e, const Rect& r);

// The copied screen of "*bgcpy" as save files keep it: a 24-bit BMP file image of the background.
std::vector<uint8_t> copiedScreenImage(const Engine& e);
// Makes the background the copied screen read back from such an image; false when it is not one
// (the background is then black).
bool restoreCopiedScreen(Engine& e, const std::vector<char>& image);
