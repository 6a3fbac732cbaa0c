// Text sprites: the ":s" image tag, spfont, the strsp/logsp commands, the window erase of the
// sprite commands and spwait.
#include <gtest/gtest.h>

#include "graphics/graphics.h"
#include "graphics/pictures.h"
#include "support/test_game.h"

namespace {

// cells.bmp has three 2-pixel cells of grey 0, 80 and 160; one.bmp is a 2×2 red square.
std::map<std::string, std::string> game(const std::string& script) {
    return {
        {"0.txt", "*define\ngame\n*start\n" + script + "end\n"},
        {"cells.bmp", bmpFile(6, 2, [](int x, int) { return uint32_t(x / 2 * 80) * 0x010101; })},
        {"one.bmp", solidBmp(2, 2, 0xFF0000)},
    };
}

const ImageSurface& pic(TestGame& g, int n) { return g.e().gfx.sprites[static_cast<size_t>(n)].pic; }

// Pixel (x, y) of the colour half and of the mask half of one cell.
uint32_t colourAt(const ImageSurface& p, int cell, int x, int y) {
    // A cell spans cellWidth columns, its colour part then its mask part, so cell k begins at
    // k·cellWidth.
    return pixelAt(p.dib, cell * p.cellWidth() + x, y);
}
int maskAt(const ImageSurface& p, int cell, int x, int y) {
    // The mask is grey, so its low byte is its value: 0 fully covered, 255 empty.
    return static_cast<int>(pixelAt(p.dib, cell * p.cellWidth() + p.visibleWidth() + x, y) & 0xFF);
}

// The darkest mask value inside a rectangle of the visible half (right and bottom exclusive).
int darkestMask(const ImageSurface& p, int cell, int left, int top, int right, int bottom) {
    // Starting at 255 means an empty rectangle, or one with nothing drawn, gives 255.
    int least = 255;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) least = std::min(least, maskAt(p, cell, x, y));
    return least;
}

TEST(TextSprite, CellsWidthsAndColours) {
    // Two colours give two cells of the same text. Four bytes at an advance of 24 make 4·24/2 = 48
    // pixels plus one shadow column, 49; the file holds 2 cells × 2 halves × 49 = 196 columns.
    TestGame g(game("lsp 1,\":s/24,24,0;#FFFFFF#FFFF00あい\",10,20\ngetspsize 1,%1,%2,%3\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    const ImageSurface& p = pic(g, 1);
    EXPECT_EQ(p.mode, ModeAlpha);
    EXPECT_TRUE(p.premultiplied);
    EXPECT_EQ(p.animMode, AnimNone);
    // Four bytes at an advance of 24, plus the shadow column of the message window's font.
    EXPECT_EQ(g.num(1), 4 * 24 / 2 + 1);
    EXPECT_EQ(g.num(2), 24);
    EXPECT_EQ(g.num(3), 2);
    EXPECT_EQ(p.dib.width, 2 * 2 * 49);
    int solid = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 49; ++x) {
            int m = maskAt(p, 0, x, y);
            EXPECT_EQ(m, maskAt(p, 1, x, y)) << "both cells share one mask";
            // The colour is premultiplied, so an uncovered pixel must be black.
            if (m == 255) {
                EXPECT_EQ(colourAt(p, 0, x, y), 0u) << "no coverage, no colour: " << x << "," << y;
            }
            // Wherever cell 0 is fully covered in white, cell 1 must be fully covered in yellow.
            if (m == 0 && colourAt(p, 0, x, y) == 0xFFFFFF) {
                EXPECT_EQ(colourAt(p, 1, x, y), 0xFFFF00u);
                ++solid;
            }
        }
    EXPECT_GT(solid, 20) << "fully covered pixels carry the cell's colour";
    // Each character takes one 24-pixel advance: x 0–23, then x 24–47.
    EXPECT_LT(darkestMask(p, 0, 0, 0, 24, 24), 128) << "the first character";
    EXPECT_LT(darkestMask(p, 0, 24, 0, 48, 24), 128) << "the second, one advance further";
}

// Each tag must raise a fatal error with this caption and message: no colour, too few size
// numbers, no ; before the colour, bad hex digits, and a picture too large.
TEST(TextSprite, TagErrors) {
    struct Case {
        const char* tag;
        const char* caption;
        const char* message;
    } cases[] = {
        {":s;あ", "エラー", "画像タグ:sの次は色指定#rrggbbです。"},
        {":s/24,24;#ffffffあ", "タグエラー", "タグの指定がおかしいです。"},
        {":s/24,24,0#ffffffあ", "タグエラー", "タグの指定がおかしいです。"},
        {":s;#ffgg00あ", "構文エラー", "カラー指定が間違っています。"},
        {":s/30000,30000,0;#ffffffああ", "エラー", "文字スプライトが大きすぎます。"},
    };
    for (const Case& c : cases) {
        TestGame g(game(std::string("lsp 1,\"") + c.tag + "\",0,0\n"));
        g.expectFatal("", c.caption, c.message, c.tag);
    }
}

// Styles 1 and 2 use no anti-aliasing: masks are 0 or 255, colours black or red. In style 1 red is
// exactly where the mask is covered; in style 2 some covered pixels are black, the outline.
TEST(TextSprite, PlainAndOutlinedStyles) {
    TestGame g(game("lsp 1,\":s/24,24,0,1;#FF0000あ\",0,0\nlsp 2,\":s/24,24,0,2;#FF0000あ\",0,0\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    bool outline = false, red = false;
    for (int n : {1, 2}) {
        const ImageSurface& p = pic(g, n);
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.visibleWidth(); ++x) {
                uint32_t c = colourAt(p, 0, x, y);
                int m = maskAt(p, 0, x, y);
                EXPECT_TRUE(m == 0 || m == 255) << "no anti-aliasing";
                EXPECT_TRUE(c == 0 || c == 0xFF0000) << "only the colour";
                if (n == 1) {
                    EXPECT_EQ(c == 0xFF0000, m == 0);
                }
                if (n == 2 && m == 0) (c == 0 ? outline : red) = true;
            }
    }
    EXPECT_TRUE(outline) << "style 2 draws a black outline";
    EXPECT_TRUE(red);
}

TEST(TextSprite, VariableTextIsDrawnAgain) {
    // The variable is read each time lsp runs: あいう is 6 bytes, so 6·26/2 + 1 = 79 with the window
    // font's advance of 26 and its shadow column.
    TestGame g(game("mov $1,\"あ\"\nlsp 1,\":s;#ffffff$1\",0,0\nmov $1,\"あいう\"\nlsp 1,\":s;#ffffff$1\",0,0\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    EXPECT_EQ(pic(g, 1).visibleWidth(), 6 * 26 / 2 + 1) << "the variable's new text, not the old picture";
}

// A glyph library that covers the left half of each cell in the colour it is given.
int halfCoveringLibrary(const char*, uint32_t* pixels, int width, int height, int red, int green, int blue,
                        const char*) {
    // Fills each 32-bit pixel byte by byte: 255 then the given red, green and blue on the left
    // half (x < width/2), zeros on the right; returns 0.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = reinterpret_cast<uint8_t*>(&pixels[size_t(y) * width + x]);
            bool covered = x < width / 2;
            p[0] = covered ? 255 : 0;
            p[1] = covered ? uint8_t(red) : 0;
            p[2] = covered ? uint8_t(green) : 0;
            p[3] = covered ? uint8_t(blue) : 0;
        }
    return 0;
}

TEST(TextSprite, GlyphLibraryStyle) {
    TestGame g(game("lsp 1,\":s/20,20,0,3;#102030あ\",0,0\nmojitype 3\nlsp 2,\":s;#102030あ\",0,0\n"));
    // Set before run, so both lsp commands use it: sprite 1 through style 3 in its tag, sprite 2
    // through mojitype 3.
    g.e().gfx.glyphLibrary = halfCoveringLibrary;
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    for (int n : {1, 2}) {
        const ImageSurface& p = pic(g, n);
        // Sprite 1, sized 20,20, has 10 as its first uncovered column; sprite 2, in the window's
        // font, has 13.
        int half = p.height() == 20 ? 10 : 13;
        EXPECT_EQ(colourAt(p, 0, 0, 5), 0x102030u) << n;
        EXPECT_EQ(maskAt(p, 0, 0, 5), 0) << n;
        EXPECT_EQ(colourAt(p, 0, half, 5), 0u) << n;
        EXPECT_EQ(maskAt(p, 0, half, 5), 255) << n;
    }
}

TEST(TextSprite, SpfontSizesAndClear) {
    // spfont 16,18,2 gives an advance of 16 + 2 = 18, height 18 and no shadow: 4·18/2 = 36. A name
    // alone copies the window's font (4·26/2 + 1 = 53). After clear, the tag without ; still loads
    // at 2·26/2 + 1 = 27.
    TestGame g(game("spfont \"ＭＳ 明朝\",16,18,2,4,0,0\nlsp 1,\":s;#ffffffあい\",0,0\n"
                    "spfont \"ＭＳ 明朝\"\nlsp 2,\":s;#ffffffあい\",0,0\n"
                    "spfont clear\nlsp 3,\":s#ffffffあ\",0,0\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    EXPECT_EQ(pic(g, 1).visibleWidth(), 4 * 18 / 2) << "advance 16 + 2, no shadow";
    EXPECT_EQ(pic(g, 1).height(), 18);
    EXPECT_EQ(pic(g, 2).visibleWidth(), 4 * 26 / 2 + 1) << "the window's font copied";
    EXPECT_EQ(pic(g, 3).visibleWidth(), 2 * 26 / 2 + 1);
    EXPECT_FALSE(g.e().gfx.spriteFont.set);

    // A bare word other than clear is refused.
    TestGame bad(game("spfont cat\n"));
    EXPECT_EQ(bad.run(), "fatal");
    EXPECT_NE(bad.fatalText().find("spfontの引数は、文字列もしくはclearです。"), std::string::npos);
}

TEST(TextSprite, StrspLaysOutColumnsAndRows) {
    // Sprite 5 at (10, 20): 2 columns, 3 rows of 20×20 characters at spacings 2 and 4, two colours
    // and so two cells. Width 45 = 2·22 + 1; height 68 = two rows at 24 plus a last row of 20.
    TestGame g(game("strsp 5,\"あいうえ\",10,20,2,3,20,20,2,4,1,1,#FF0000,#00FF00\n"
                    "strsph 6,\"か\",0,0,1,1,20,20,0,0,0,0\nlogsp 7,\"さ\",0,0,1,1,20,20,0,0,0,0\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    const Sprite& s = g.e().gfx.sprites[5];
    const ImageSurface& p = s.pic;
    EXPECT_EQ(s.tag, "bklg");
    EXPECT_EQ(s.x, 10);
    EXPECT_EQ(s.y, 20);
    EXPECT_TRUE(s.visible);
    EXPECT_EQ(p.cellCount, 2);
    EXPECT_EQ(p.visibleWidth(), 2 * 22 + 1);
    EXPECT_EQ(p.height(), 2 * 24 + 20);
    // Two characters on each of the first two lines, nothing on the third.
    for (int line = 0; line < 2; ++line)
        for (int column = 0; column < 2; ++column)
            EXPECT_LT(darkestMask(p, 0, column * 22, line * 24, column * 22 + 20, line * 24 + 20), 128)
                << line << "," << column;
    // Four characters fill two lines, so the third, y 48–67, stays empty.
    EXPECT_EQ(darkestMask(p, 0, 0, 48, 45, 68), 255);
    bool red = false, green = false;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.visibleWidth(); ++x) {
            red = red || colourAt(p, 0, x, y) == 0xFF0000;
            green = green || colourAt(p, 1, x, y) == 0x00FF00;
        }
    EXPECT_TRUE(red && green);
    // strsph loads the sprite hidden; with no colour it makes one white cell.
    EXPECT_FALSE(g.e().gfx.sprites[6].visible);
    EXPECT_EQ(g.e().gfx.sprites[6].pic.cellCount, 1) << "white when no colour is given";
    EXPECT_EQ(g.e().gfx.sprites[7].tag, "bklg");

    // The backlog forms take the same arguments; the h forms leave the sprite hidden.
    std::string script;
    // With 0,0 before the colour, where the first strsp has 1,1, each 1×1 layout is exactly 20
    // wide.
    const char* names[] = {"logsp", "logsph", "logsp2", "logsph2"};
    for (int k = 0; k < 4; ++k)
        script += std::string(names[k]) + " " + std::to_string(k) + ",\"あ\",0,0,1,1,20,20,0,0,0,0,#FFFFFF\n";
    TestGame log(game(script));
    ASSERT_EQ(log.run(), "end") << log.fatalText();
    for (int k = 0; k < 4; ++k) {
        const Sprite& l = log.e().gfx.sprites[static_cast<size_t>(k)];
        // Even k are the forms without h, which leave the sprite shown.
        EXPECT_EQ(l.visible, k % 2 == 0) << names[k];
        EXPECT_EQ(l.pic.visibleWidth(), 20) << names[k];
    }
}

TEST(TextSprite, StrspKeepsKinsoku) {
    // Two columns, two rows: 。 may not start a line, so い moves down with it and the first line
    // holds only あ.
    TestGame g(game("strsp 1,\"あい。\",0,0,2,2,20,20,2,4,0,0\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    const ImageSurface& p = pic(g, 1);
    EXPECT_EQ(darkestMask(p, 0, 22, 0, 42, 20), 255) << "the full stop may not begin a line: い moves with it";
    EXPECT_LT(darkestMask(p, 0, 0, 24, 20, 44), 128);
    EXPECT_LT(darkestMask(p, 0, 22, 24, 42, 44), 128);
}

TEST(TextSprite, SpriteCommandsEraseTheWindow) {
    struct Case {
        const char* command;
        bool erases;
    } cases[] = {
        {"lsp 1,\":c;one.bmp\",0,0", true},     {"msp 1,1,1", true},         {"vsp 1,0", true},
        {"csp 1", true},                        {"strsp 2,\"あ\",0,0,1,1,20,20,0,0,0,0", true},
        {"lsp2 0,\":c;one.bmp\",9,9,100,100,0", true},
        {"cell 1,0", false},                    {"spstr \"C1\"", false},     {"getspsize 1,%1,%2", false},
        {"spfont clear", false},                {"allsphide", false},
    };
    for (const Case& c : cases) {
        // The text line puts the window up before the command; the lsp, msp, vsp, csp, strsp and
        // lsp2 cases must erase it, the rest leave it shown.
        TestGame g(game(std::string("lsp 1,\":c;one.bmp\",0,0\nあ\n") + c.command + "\n"));
        ASSERT_EQ(g.run(), "end") << c.command << ": " << g.fatalText();
        EXPECT_EQ(g.e().text.window.shown, !c.erases) << c.command;
    }
    // erasetextwindow 0 turns the erase off, so even lsp keeps the window.
    TestGame kept(game("erasetextwindow 0\nあ\nlsp 1,\":c;one.bmp\",0,0\n"));
    ASSERT_EQ(kept.run(), "end");
    EXPECT_TRUE(kept.e().text.window.shown) << "erasetextwindow 0 keeps the window";
}

// Three cells at 100 ms: modes 0 and 2 return to cell 0, mode 1 stops on cell 2, each taking about
// 300 ms, hence 290–320.
TEST(TextSprite, SpwaitFollowsTheAnimation) {
    struct Case {
        const char* tag;
        int minMs, maxMs;
        int cell;
    } cases[] = {
        {":c/3,100,0;cells.bmp", 290, 320, 0},  // to the last cell, held one delay, back to 0
        {":c/3,100,1;cells.bmp", 290, 320, 2},  // stays on the last cell
        {":c/3,100,2;cells.bmp", 290, 320, 0},
        {":c;one.bmp", 0, 5, 0},                // nothing animates: no wait
    };
    for (const Case& c : cases) {
        // resettimer just after lsp makes gettimer measure only spwait.
        TestGame g(game(std::string("lsp 1,\"") + c.tag + "\",0,0\nresettimer\nspwait 1\ngettimer %1\n"));
        ASSERT_EQ(g.run(), "end") << c.tag << ": " << g.fatalText();
        EXPECT_GE(g.num(1), c.minMs) << c.tag;
        EXPECT_LE(g.num(1), c.maxMs) << c.tag;
        EXPECT_EQ(pic(g, 1).currentCell, c.cell) << c.tag;
    }
    // A hidden sprite does not animate, so spwait returns at once instead of waiting forever.
    TestGame hidden(game("lsph 1,\":c/3,100,0;cells.bmp\",0,0\nresettimer\nspwait 1\ngettimer %1\n"));
    ASSERT_EQ(hidden.run(), "end");
    EXPECT_LE(hidden.num(1), 5) << "a hidden sprite never animates: spwait does not hang";
}

}  // namespace
