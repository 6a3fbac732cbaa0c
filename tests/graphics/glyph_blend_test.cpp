// blendCell against the blend worked out one byte at a time with the product table, on random cells
// (any width, coverage with empty runs, full and partial values), screens and text layers, placed so
// that cells are clipped at every edge, with and without the shadow to the right.
#include <gtest/gtest.h>

#include <random>

#include "graphics/glyph_drawing.h"

namespace {

// A quarter of the coverage bytes are 0, a quarter are 255 and the rest are random, so empty, full
// and partial pixels all occur. spreadChannels runs on the finished coverage before the cell is
// returned.
GlyphCell randomCell(int w, int h, std::mt19937& rng) {
    GlyphCell c;
    c.width = w;
    c.height = h;
    c.coverage.resize(size_t(w) * h);
    for (uint8_t& a : c.coverage) {
        unsigned kind = rng() % 4;
        a = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<uint8_t>(rng());
    }
    // One cell in four also gets a wholly empty first row.
    if (rng() % 4 == 0) std::fill(c.coverage.begin(), c.coverage.begin() + w, uint8_t(0));  // an empty row
    spreadChannels(c);
    return c;
}

// Works out the reference result one pixel and one channel at a time. When shadow is on, the old
// byte is first dimmed by the left neighbour's coverage, then by 255 minus its own coverage, and
// the glyph colour scaled by coverage is added. Rows and columns off the surface are skipped, so
// clipping is done by plain bounds checks.
void expectedBlend(Surface& s, TextLayer* layer, const GlyphCell& cell, int x0, int y0, Colour c, bool shadow) {
    const auto& T = blendTable().t;
    // Blue comes first, in memory order, to match how pixel bytes are stored.
    const uint8_t colour[3] = {c.b, c.g, c.r};
    for (int j = 0; j < cell.height; ++j) {
        int y = y0 + j;
        if (y < 0 || y >= s.height) continue;
        const uint8_t* cov = cell.coverage.data() + size_t(j) * cell.width;
        for (int i = 0; i < cell.width; ++i) {
            int x = x0 + i;
            if (x < 0 || x >= s.width) continue;
            // ap is the coverage of the left neighbour. It is 0 in the cell's first column and
            // whenever shadow is off.
            uint8_t a = cov[i], ap = shadow && i > 0 ? cov[i - 1] : 0;
            for (int ch = 0; ch < 3; ++ch) {
                uint8_t t = T[a][colour[ch]];
                uint8_t& p = s.at(x, y)[ch];
                p = static_cast<uint8_t>(t + T[255 - a][T[255 - ap][p]]);
                // The layer keeps the scaled colour and the raw coverage, not the blended screen
                // byte.
                if (layer) layer->colour[(size_t(y) * layer->width + x) * 3 + ch] = t;
            }
            if (layer) layer->coverage[size_t(y) * layer->width + x] = a;
        }
        // The shadow reaches one pixel past the cell's right edge and is dimmed by the row's last
        // coverage. It is skipped when that column falls off the surface.
        int after = x0 + cell.width;
        if (shadow && after >= 0 && after < s.width)
            for (int ch = 0; ch < 3; ++ch) s.at(after, y)[ch] = T[255 - cov[cell.width - 1]][s.at(after, y)[ch]];
    }
}

// Run with the widest form the processor has, and with the 16-byte form.
class GlyphBlend : public ::testing::TestWithParam<bool> {
protected:
    // A parameter of true selects the widest form and false the 16-byte form.
    void SetUp() override { useWidestGlyphKernel(GetParam()); }
    // Restores the widest form so that later tests do not run on the narrower one.
    void TearDown() override { useWidestGlyphKernel(true); }
};

TEST_P(GlyphBlend, EveryByteIsTheTablesOnRandomCellsClippedAtEveryEdge) {
    // A fixed seed makes any failing round repeat exactly.
    std::mt19937 rng(20261213);
    for (int round = 0; round < 3000; ++round) {
        int sw = 1 + int(rng() % 47), sh = 1 + int(rng() % 9);
        int w = 1 + int(rng() % 40), h = 1 + int(rng() % 6);
        GlyphCell cell = randomCell(w, h, rng);
        // x0 ranges from -w-2 to sw+1 and y0 from -h-1 to sh, so a cell may lie wholly off an
        // edge, straddle it or sit inside. For example, sw=5 and w=3 give 12 choices, so x0 runs
        // from -5 to 6.
        int x0 = int(rng() % unsigned(sw + w + 4)) - w - 2, y0 = int(rng() % unsigned(sh + h + 2)) - h - 1;
        bool shadow = rng() % 2, withLayer = rng() % 2;
        Colour c{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
        Surface s;
        s.create(sw, sh);
        for (uint8_t& b : s.pixels) b = static_cast<uint8_t>(rng());
        TextLayer layer;
        layer.width = sw;
        layer.height = sh;
        layer.colour.resize(size_t(sw) * sh * 3);
        layer.coverage.resize(size_t(sw) * sh);
        for (uint8_t& b : layer.colour) b = static_cast<uint8_t>(rng());
        for (uint8_t& b : layer.coverage) b = static_cast<uint8_t>(rng());
        // The copies are taken before either blend, so both paths start from the same random
        // bytes.
        Surface want = s;
        TextLayer wantLayer = layer;
        expectedBlend(want, withLayer ? &wantLayer : nullptr, cell, x0, y0, c, shadow);
        // The layer is passed in only half the rounds. In the other half it must still equal its
        // untouched copy.
        blendCell(s, withLayer ? &layer : nullptr, cell, x0, y0, c, shadow, false, 0, 0);
        std::string what = "screen " + std::to_string(sw) + "x" + std::to_string(sh) + ", cell " + std::to_string(w) + "x" +
                           std::to_string(h) + " at " + std::to_string(x0) + "," + std::to_string(y0) +
                           (shadow ? ", shadow" : "") + (withLayer ? ", layer" : "");
        // ASSERT stops at the first bad round, and the message names its sizes and placement.
        ASSERT_EQ(s.pixels, want.pixels) << what;
        ASSERT_EQ(layer.colour, wantLayer.colour) << what;
        ASSERT_EQ(layer.coverage, wantLayer.coverage) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, GlyphBlend, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Widest" : "SixteenBytes"; });

}  // namespace
