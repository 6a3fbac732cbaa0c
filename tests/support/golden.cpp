/*
 * Checks a rendered surface against a reference PNG, or rewrites the reference when
 * VELMORA_UPDATE_GOLDEN is set; reference folders sit beside the scenarios folder.
 */
#include "support/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/png_write.h"
#include "support/png_read.h"

std::string goldenFolder(const std::string& subsystem) {
    return std::string(VELMORA_SCENARIOS) + "/../" + subsystem + "/golden/";
}

void compareWithGolden(const Surface& s, const std::string& path) {
    if (std::getenv("VELMORA_UPDATE_GOLDEN")) {
        ASSERT_TRUE(writePng(s, path));
        return;
    }
    RgbPicture ref = readPng(path);
    ASSERT_FALSE(ref.empty()) << "missing reference " << path;
    ASSERT_EQ(ref.width, s.width);
    ASSERT_EQ(ref.height, s.height);
    int w = ref.width, h = ref.height, off = 0, worst = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = s.row(y);
        for (int x = 0; x < w; ++x) {
            const uint8_t* q = ref.at(x, y);
            // The surface is BGR and the reference RGB, so byte 2 meets red; a pixel's difference
            // is its widest channel gap.
            int d = std::max({std::abs(p[x * 3 + 2] - q[0]), std::abs(p[x * 3 + 1] - q[1]), std::abs(p[x * 3] - q[2])});
            worst = std::max(worst, d);
            off += d > 32;
        }
    }
    // w*h/500 allows 614 of 640×480 pixels.
    EXPECT_LE(off, w * h / 500) << path << ": " << off << " pixels differ, worst by " << worst;
}
