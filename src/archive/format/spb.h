// The `spb` picture encoding (compression 1, and loose .spb files): a 24-bit picture stored as three
// planes of small differences, pixels visited in serpentine order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/surface.h"

// Decodes the bit stream into a 24-bit picture. False (and `out` untouched) when the size is zero or
// the stream ends before the picture is complete. The picture is claimed from the memory budget.
bool decodeSpb(const uint8_t* in, size_t inLen, Surface& out);
// The size of the BMP file of a width x height picture (what bmpFileBytes makes of it).
uint64_t spbBmpFileSize(uint64_t width, uint64_t height);
// A 24-bit picture as the bytes of a BMP file.
std::vector<uint8_t> bmpFileBytes(const Surface& s);
