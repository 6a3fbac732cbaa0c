// Reading PNG files in the tests: screenshots, golden pictures and scenario references.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A picture as RGB bytes, rows from the top.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    bool empty() const { return rgb.empty(); }
    // The red, green and blue bytes of the pixel at (x, y).
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// The picture in a PNG file, converted to 8-bit RGB; empty when the file is missing or unreadable.
RgbPicture readPng(const std::string& path);
