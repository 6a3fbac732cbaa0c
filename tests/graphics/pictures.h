// Small handmade pictures for the graphics tests: BMP, JPEG and PNG files built in memory.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/surface.h"

// A colour as 0xRRGGBB.
using PixelFn = std::function<uint32_t(int x, int y)>;

Surface makeSurface(int w, int h, const PixelFn& colour);
std::string bmpFile(int w, int h, const PixelFn& colour);
std::string bmpFile(const Surface& s);
// An 8-bit BMP: palette entries as 0xRRGGBB, pixels as indices.
std::string bmp8File(int w, int h, const std::vector<uint32_t>& palette, const std::function<int(int, int)>& index);
std::string jpegFile(int w, int h, const PixelFn& colour);
// An RGBA PNG: alpha 0 transparent ... 255 opaque.
std::string pngFile(int w, int h, const PixelFn& colour, const std::function<int(int, int)>& alpha);
std::string solidBmp(int w, int h, uint32_t rgb);

// The pixel at (x, y) (from the top) of a 24-bit surface as 0xRRGGBB.
uint32_t pixelAt(const Surface& s, int x, int y);
