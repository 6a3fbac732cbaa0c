// Character cells: the 1-2-1 reduction, faces, and the cache.
#include <gtest/gtest.h>

#include "core/sjis.h"
#include "platform/glyphs.h"

namespace {

// The reduction weighs a 3x3 block of work pixels 1 at each corner, 2 at each edge and 4 at the
// centre, out of 16, and scales the sum to 255. For example, the column {1, 4, 7} weighs 2 + 4 + 2
// = 8, giving 255 * 8 / 16 = 127, and the full block weighs 4 + 8 + 4 = 16, giving 255.
TEST(Glyphs, ReductionWeighsCornersEdgesAndCentre) {
    struct Case {
        const char* what;
        std::vector<int> lit;  // lit work pixels of one 3x3 block, row-major
        int coverage;
    };
    const Case cases[] = {
        {"empty", {}, 0},
        {"centre only", {4}, 255 * 4 / 16},
        {"one corner", {0}, 255 / 16},
        {"one edge", {1}, 255 * 2 / 16},
        {"full block", {0, 1, 2, 3, 4, 5, 6, 7, 8}, 255},
        {"a column", {1, 4, 7}, 255 * 8 / 16},
    };
    for (const Case& c : cases) {
        WorkBits work;
        work.clear(3, 3);
        // Pixel i of the block is row i / 3, column i % 3, and bit 63 is the word's leftmost
        // pixel, so exactly that one work pixel is lit.
        for (int i : c.lit) work.orWord(i / 3, i % 3, uint64_t(1) << 63, 1);
        uint8_t out = 0;
        // The 1, 1 cell is the one-pixel cell the cases' coverage refers to, so all nine work
        // pixels fold into the single byte out.
        reduceThreeByThree(work, 1, 1, &out);
        EXPECT_EQ(out, c.coverage) << c.what;
    }
}

// Glyph bits that fall beside the cell, near or far, light nothing; those that reach into it do.
TEST(Glyphs, WorkPixelsOutsideTheCellAreDropped) {
    struct Case {
        const char* what;
        int x;
        uint8_t pixels;
        int copies;
        int coverage;  // of the one-pixel cell
    };
    const Case cases[] = {
        {"far left", -1000, 0xFF, 2, 0},
        {"just left", -9, 0xFF, 2, 0},
        {"bold copy reaches in", -8, 0x01, 2, 255 * 1 / 16},
        {"overlapping the left edge", -6, 0xFF, 1, 255 * 3 / 16},
        {"right of the cell", 3, 0xFF, 2, 0},
        {"far right", 5000, 0xFF, 2, 0},
    };
    for (const Case& c : cases) {
        WorkBits work;
        work.clear(3, 3);
        // The byte's top bit lands at column x and each further copy one column to the right. At x
        // = -8, 0x01 lights column -1 and its second copy column 0, a corner worth 1, so 255 / 16.
        // At x = -6, 0xFF covers columns -6 to 1, lighting a corner and an edge of row 0, so 255 *
        // 3 / 16.
        work.orWord(0, c.x, uint64_t(c.pixels) << 56, c.copies);
        uint8_t out = 0;
        reduceThreeByThree(work, 1, 1, &out);
        EXPECT_EQ(out, c.coverage) << c.what;
    }
}

// Counts the cell's pixels that have any coverage at all.
int inked(const GlyphCell& c) {
    int n = 0;
    for (uint8_t a : c.coverage) n += a > 0;
    return n;
}

TEST(Glyphs, DrawsJapaneseInEveryStyleAndCachesCells) {
    GlyphCache cache;
    // An empty face name yields the default face, and an unknown name must resolve to that same
    // file.
    ASSERT_FALSE(cache.fontFileFor("").empty()) << "no Japanese face is installed";
    EXPECT_NE(cache.fontFileFor(utf8ToSjis("ＭＳ 明朝")), cache.fontFileFor(utf8ToSjis("ＭＳ ゴシック")));
    EXPECT_EQ(cache.fontFileFor("NoSuchFaceAnywhere"), cache.fontFileFor("")) << "unknown faces fall back";

    std::string a = utf8ToSjis("あ");
    GlyphRequest r;
    r.first = static_cast<uint8_t>(a[0]);
    r.second = static_cast<uint8_t>(a[1]);
    r.width = r.height = 24;
    const GlyphCell& plain = cache.cell(r);
    ASSERT_EQ(plain.coverage.size(), 24u * 24u);
    int plainInk = inked(plain);
    EXPECT_GT(plainInk, 40);
    r.bold = true;
    EXPECT_GT(inked(cache.cell(r)), plainInk) << "bold is heavier";
    // Plain and bold forms of the same character are cached as two separate cells.
    EXPECT_EQ(cache.cachedCells(), 2u);
    r.bold = false;
    cache.cell(r);
    EXPECT_EQ(cache.cachedCells(), 2u) << "the second request is served from the cache";

    // Two single-byte characters share one 24-pixel cell, so each half, columns 0 to 11 and 12 to
    // 23, must carry ink.
    GlyphRequest two{'a', 'b', 24, 24, false, false, ""};
    const GlyphCell& ab = cache.cell(two);
    int leftInk = 0, rightInk = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) (x < 12 ? leftInk : rightInk) += ab.coverage[y * 24 + x] > 0;
    EXPECT_GT(leftInk, 10);
    EXPECT_GT(rightInk, 10) << "two half-width characters share one cell";
}

TEST(Glyphs, VerticalWritingUsesVerticalForms) {
    GlyphCache cache;
    std::string bar = utf8ToSjis("ー");
    GlyphRequest r{static_cast<uint8_t>(bar[0]), static_cast<uint8_t>(bar[1]), 24, 24, false, false, ""};
    // Gives the spread, in rows or columns, of the pixels above 64 coverage; a cell with no such
    // pixel gives -1 - 1000 = -1001.
    auto extent = [](const GlyphCell& c, bool rows) {
        int lo = 1000, hi = -1;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (c.coverage[y * c.width + x] > 64) {
                    int v = rows ? y : x;
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
        return hi - lo;
    };
    const GlyphCell& across = cache.cell(r);
    EXPECT_GT(extent(across, false), extent(across, true));
    r.vertical = true;
    const GlyphCell& down = cache.cell(r);
    EXPECT_GT(extent(down, true), extent(down, false)) << "the long vowel mark stands upright";
}

}  // namespace
