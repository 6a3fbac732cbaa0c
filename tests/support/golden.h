// Golden pictures: a surface compared with a reference PNG kept beside the tests.
#pragma once
#include <string>

#include "core/surface.h"

// The folder of the reference pictures of a subsystem's tests ("text", "graphics").
std::string goldenFolder(const std::string& subsystem);

// Checks `s` against the PNG at `path`: at most 0.2 % of the pixels may differ by more than 32 levels
// (font rasterisers differ slightly between versions). With VELMORA_UPDATE_GOLDEN set in the
// environment the reference is written instead, to be checked by eye.
void compareWithGolden(const Surface& s, const std::string& path);
