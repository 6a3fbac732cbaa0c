#pragma once
#include <string>

struct Surface;
// Writes a 24-bit surface as an RGB PNG (atomically). Returns false on failure.
bool writePng(const Surface& s, const std::string& path);
