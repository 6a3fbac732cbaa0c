// The engine's monochrome scan conversion against FreeType's own: the same pixels for random
// outlines in every drop-out setting, and for the installed Japanese faces' glyphs as the message
// window draws them (hinted for monochrome, plain and emboldened).
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <random>
#include <string>
#include <vector>

#include "platform/font_list.h"
#include "platform/glyph_raster.h"

namespace {

struct Library {
    FT_Library ft = nullptr;
    Library() { FT_Init_FreeType(&ft); }
    ~Library() { FT_Done_FreeType(ft); }
};

// The outline's pixels by FreeType into a bitmap of the given box, rows bottom-up as strings of
// '#' and '.'; `ok` false when FreeType refuses the outline.
std::vector<std::string> freeTypePixels(FT_Library lib, FT_Outline& o, const MonoBox& box, bool& ok) {
    const int pitch = int((box.width + 7) / 8);
    std::vector<unsigned char> buffer(size_t(pitch) * size_t(box.rows), 0);
    FT_Bitmap bm{};
    bm.rows = unsigned(box.rows);
    bm.width = unsigned(box.width);
    bm.pitch = pitch;
    bm.pixel_mode = FT_PIXEL_MODE_MONO;
    bm.num_grays = 2;
    bm.buffer = buffer.data();
    FT_Outline_Translate(&o, -box.left * 64, -box.bottom * 64);
    ok = FT_Outline_Get_Bitmap(lib, &o, &bm) == 0;
    FT_Outline_Translate(&o, box.left * 64, box.bottom * 64);
    std::vector<std::string> rows;
    for (long y = 0; y < box.rows; ++y) {
        std::string row;
        const unsigned char* line = buffer.data() + size_t(box.rows - 1 - y) * size_t(pitch);
        for (long x = 0; x < box.width; ++x) row += line[x >> 3] & (0x80 >> (x & 7)) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> ownPixels(const MonoRaster& r, const MonoBox& box) {
    std::vector<std::string> rows;
    for (long y = 0; y < box.rows; ++y) {
        std::string row;
        for (long x = 0; x < box.width; ++x) row += r.row(y)[x >> 6] >> (63 - (x & 63)) & 1 ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// Compares one outline; returns a description of the difference, or "" when the pixels agree.
std::string compare(FT_Library lib, MonoRaster& raster, FT_Outline& o) {
    const MonoBox box = monoBoxOf(o);
    if (box.width <= 0 || box.rows <= 0) return "";
    bool ok = true;
    std::vector<std::string> theirs = freeTypePixels(lib, o, box, ok);
    switch (raster.draw(o, box)) {
    case MonoResult::notCovered:
        return "";
    case MonoResult::broken:
        return ok ? "refused an outline FreeType draws" : "";
    case MonoResult::drawn:
        break;
    }
    if (!ok) return "drew an outline FreeType refuses";
    std::vector<std::string> ours = ownPixels(raster, box);
    for (size_t y = 0; y < ours.size(); ++y)
        if (ours[y] != theirs[y]) return "row " + std::to_string(y) + ": ours " + ours[y] + " theirs " + theirs[y];
    return "";
}

TEST(GlyphRaster, RandomOutlinesInEveryDropOutSettingMatchFreeType) {
    struct Setting {
        const char* what;
        int flags;
    };
    const Setting settings[] = {
        {"no drop-out control", FT_OUTLINE_IGNORE_DROPOUTS},
        {"simple drop-outs without stubs", 0},
        {"simple drop-outs with stubs", FT_OUTLINE_INCLUDE_STUBS},
        {"smart drop-outs without stubs", FT_OUTLINE_SMART_DROPOUTS},
        {"smart drop-outs with stubs", FT_OUTLINE_SMART_DROPOUTS | FT_OUTLINE_INCLUDE_STUBS},
        {"rows only", FT_OUTLINE_SINGLE_PASS},
        {"fine units", FT_OUTLINE_HIGH_PRECISION},
    };
    Library lib;
    MonoRaster raster;
    std::mt19937 rng(7);
    for (const Setting& s : settings)
        for (int n = 0; n < 3000; ++n) {
            // Small shapes make thin parts and drop-outs, large ones long edges; every other
            // point a conic control point on odd rounds; one or two contours, crossing themselves.
            const int range = n % 3 == 0 ? 64 * 40 : n % 3 == 1 ? 200 : 64;
            const int contours = 1 + n % 2;
            std::vector<FT_Vector> points;
            std::vector<char> tags;
            std::vector<short> ends;
            for (int c = 0; c < contours; ++c) {
                const int count = 3 + int(rng() % 5);
                for (int i = 0; i < count; ++i) {
                    points.push_back({FT_Pos(rng() % unsigned(range)), FT_Pos(rng() % unsigned(range))});
                    tags.push_back(char(n % 4 >= 2 && i % 2 ? FT_CURVE_TAG_CONIC : FT_CURVE_TAG_ON));
                }
                ends.push_back(short(points.size() - 1));
            }
            FT_Outline o{};
            o.n_points = short(points.size());
            o.n_contours = short(ends.size());
            o.points = points.data();
            o.tags = tags.data();
            o.contours = ends.data();
            o.flags = s.flags;
            std::string diff = compare(lib.ft, raster, o);
            ASSERT_EQ(diff, "") << s.what << ", outline " << n;
        }
}

TEST(GlyphRaster, JapaneseGlyphsMatchFreeTypeAsTheMessageWindowDrawsThem) {
    Library lib;
    MonoRaster raster;
    for (const char* family : {"IPAGothic", "IPAMincho"}) {
        const std::string file = japaneseFontFile(family);
        ASSERT_FALSE(file.empty()) << "no Japanese face for " << family;
        FT_Face face = nullptr;
        ASSERT_EQ(FT_New_Face(lib.ft, file.c_str(), 0, &face), 0);
        // Three times the cells of 12, 26 and 40 pixels; every 23rd glyph of the face.
        for (int size : {36, 78, 120})
            for (bool bold : {false, true}) {
                FT_Set_Pixel_Sizes(face, FT_UInt(size), FT_UInt(size));
                for (FT_Long g = 1; g < face->num_glyphs; g += 23) {
                    ASSERT_EQ(FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO), 0);
                    FT_Outline& o = face->glyph->outline;
                    if (bold) FT_Outline_EmboldenXY(&o, 64, 0);
                    std::string diff = compare(lib.ft, raster, o);
                    ASSERT_EQ(diff, "") << family << " glyph " << g << " at " << size << (bold ? " bold" : "");
                }
            }
        FT_Done_Face(face);
    }
}

// Outlines FreeType would draw band by band, and cubic ones, are left to it.
TEST(GlyphRaster, LeavesBigAndCubicOutlinesToFreeType) {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    // A comb of 200 teeth: far more crossings than FreeType's pool holds at once.
    for (int i = 0; i < 200; ++i) {
        points.push_back({FT_Pos(i * 256), 0});
        points.push_back({FT_Pos(i * 256 + 64), 64 * 500});
        tags.push_back(FT_CURVE_TAG_ON);
        tags.push_back(FT_CURVE_TAG_ON);
    }
    short end = short(points.size() - 1);
    FT_Outline comb{};
    comb.n_points = short(points.size());
    comb.n_contours = 1;
    comb.points = points.data();
    comb.tags = tags.data();
    comb.contours = &end;
    comb.flags = FT_OUTLINE_IGNORE_DROPOUTS;
    MonoRaster raster;
    EXPECT_EQ(raster.draw(comb, monoBoxOf(comb)), MonoResult::notCovered);

    std::vector<FT_Vector> curve = {{0, 0}, {640, 1280}, {1280, -640}, {1920, 640}};
    std::vector<char> curveTags = {FT_CURVE_TAG_ON, FT_CURVE_TAG_CUBIC, FT_CURVE_TAG_CUBIC, FT_CURVE_TAG_ON};
    short curveEnd = 3;
    FT_Outline cubic{};
    cubic.n_points = 4;
    cubic.n_contours = 1;
    cubic.points = curve.data();
    cubic.tags = curveTags.data();
    cubic.contours = &curveEnd;
    EXPECT_EQ(raster.draw(cubic, monoBoxOf(cubic)), MonoResult::notCovered);
}

}  // namespace
