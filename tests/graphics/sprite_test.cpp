// Sprite commands, the sprite command string and transformed sprites.
#include <gtest/gtest.h>

#include "graphics/graphics.h"
#include "graphics/pictures.h"
#include "support/test_game.h"

namespace {

constexpr uint32_t red = 0xFF0000, blue = 0x0000FF;

// a is a 10×10 red square; halves is 20×10, red left of x = 10 and blue right; cells is 8×2 in
// 2-pixel columns of grey 0, 60, 120, 180; grad is 4×5, green where x < 2 on rows 1–3.
std::map<std::string, std::string> game(const std::string& script) {
    return {
        {"0.txt", "*define\ngame\n*start\n" + script + "end\n"},
        {"a.bmp", solidBmp(10, 10, red)},
        {"halves.bmp", bmpFile(20, 10, [](int x, int) { return x < 10 ? red : blue; })},
        {"cells.bmp", bmpFile(8, 2, [](int x, int) { return uint32_t(x / 2 * 60) * 0x010101; })},
        {"grad.bmp", bmpFile(4, 5, [](int x, int y) { return x < 2 && y >= 1 && y <= 3 ? 0x00FF00u : 0x000000u; })},
    };
}

const Sprite& sprite(TestGame& g, int n) { return g.e().gfx.sprites[static_cast<size_t>(n)]; }
uint32_t shown(TestGame& g, int x, int y) { return pixelAt(g.e().screen.displaySurface, x, y); }

// No opacity on lsp counts as 255. msp changes position and opacity relatively, amsp sets them:
// 100 + 10 = 110, 255 − 300 clamps to 0, 300 clamps to 255, 255 − 55 = 200.
TEST(Sprites, MovesClampOpacity) {
    TestGame g(game("lsp 1,\":c;a.bmp\",100,50\nmsp 1,10,0,-300\nlsp 2,\":c;a.bmp\",0,0,10\namsp 2,7,8,300\n"
                    "lsp 3,\":c;a.bmp\",0,0\nmsp 3,0,0,-55\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    EXPECT_EQ(sprite(g, 1).x, 110);
    EXPECT_EQ(sprite(g, 1).y, 50);
    EXPECT_EQ(sprite(g, 1).pic.opacity, 0);
    EXPECT_EQ(sprite(g, 2).x, 7);
    EXPECT_EQ(sprite(g, 2).pic.opacity, 255);
    EXPECT_EQ(sprite(g, 3).pic.opacity, 200) << "no opacity counts as 255";
}

// csp 6 empties sprite 6 but keeps x = 3; when csp -1 runs only sprite 7 is still loaded, so only
// it moves to −1000. vsp on the never-loaded sprite 9 leaves it empty and hidden.
TEST(Sprites, LoadShowHideClear) {
    TestGame g(game("lsp 4,\"*3\"\nprint 0\nvsp 9,1\nlsph 5,\":c;a.bmp\",1,2\nlsp 6,\":c;a.bmp\",3,4\ncsp 6\n"
                    "lsp 7,\":c;a.bmp\",3,4\ncsp -1\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    // lsp with *3 refers to a layer, so print 0 leaves a dirty rectangle over the whole screen.
    const DirtyRect& d = g.e().gfx.dirty;
    EXPECT_EQ(d.left, 0);
    EXPECT_EQ(d.right, 639) << "a layer reference marks the whole screen";
    EXPECT_EQ(d.bottom, 479);
    EXPECT_TRUE(sprite(g, 9).tag.empty());
    EXPECT_FALSE(sprite(g, 9).visible);
    EXPECT_EQ(sprite(g, 6).x, 3) << "csp n keeps the position";
    EXPECT_EQ(sprite(g, 7).x, -1000) << "csp -1 moves every cleared sprite away";
    EXPECT_TRUE(sprite(g, 5).tag.empty());
}

TEST(Sprites, SpriteCommandString) {
    std::string load;
    // Sprites 3 to 7 each hold four cells of cells.bmp. In spstr, C5-7 makes 5 to 7 invisible,
    // M3,100,200 moves sprite 3 and P3,1 sets it to cell 1, grey 60.
    for (int n = 3; n <= 7; ++n) load += "lsp " + std::to_string(n) + ",\":c/4,0,3;cells.bmp\",0,0\n";
    TestGame g(game(load + "spstr \"C5-7M3,100,200P3,1\"\nprint 1\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    for (int n = 5; n <= 7; ++n) EXPECT_FALSE(sprite(g, n).visible) << n;
    EXPECT_TRUE(sprite(g, 4).visible);
    EXPECT_EQ(sprite(g, 3).x, 100);
    EXPECT_EQ(sprite(g, 3).y, 200);
    EXPECT_EQ(sprite(g, 3).pic.currentCell, 1);
    EXPECT_EQ(shown(g, 100, 200), 60u * 0x010101);
}

TEST(Sprites, QueriesIntoVariables) {
    // :a/2 splits the 8-pixel file into two 4-pixel cells, half colour and half mask, so the size
    // is 2×2 with 2 cells. getspmode gives 1 for the shown sprite 2 and 0 for the unloaded sprite
    // 3.
    TestGame g(game("lsp 2,\":a/2,0,3;cells.bmp\",0,0\ngetspsize 2,%1,%2,%3\ngetspmode %4,2\ngetspmode %5,3\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    EXPECT_EQ(g.num(1), 2) << "an alpha cell shows half its width";
    EXPECT_EQ(g.num(2), 2);
    EXPECT_EQ(g.num(3), 2);
    EXPECT_EQ(g.num(4), 1);
    EXPECT_EQ(g.num(5), 0);
}

TEST(Sprites, Errors) {
    struct Case {
        const char* script;
        const char* text;
    } cases[] = {
        {"lsp 1000,\"a.bmp\",0,0", "スプライト番号1000は0～999の範囲外です。"},
        {"lsp -1,\"a.bmp\",0,0", "範囲外"},
        {"lsp2 256,\"a.bmp\",0,0,100,100,0", "0～255の範囲外です。"},
        {"msp 3,1,1", "定義されていないスプライト3を使おうとしました。"},
        {"amsp2 4,1,1,100,100,0", "定義されていないスプライト２4を使おうとしました。"},
        {"spstr \"X1\"", "拡張ボタン指定が間違っています：X1"},
        {"spstr \"S1(a.wav)\"", "拡張ボタン指定が間違っています"},
        {"spstr \"C1234567890123456789\"", "数字が長すぎます。"},
        {"spstr \"C1000\"", "範囲外"},
        {"getspsize 0,1,%2", "getspsizeの第ニ引数は数字変数です。"},
        {"getspmode 1,2", "getspmodeの第一引数は数字変数です。"},
    };
    // Each case is the whole script; the run must end in fatal with the fragment in its text.
    for (const Case& c : cases) {
        TestGame g(game(std::string(c.script) + "\n"));
        EXPECT_EQ(g.run(), "fatal") << c.script;
        EXPECT_NE(g.fatalText().find(c.text), std::string::npos) << c.script << ": " << g.fatalText();
    }
}

// halves centred on (320, 100) covers x 310–329 and y 95–104, red up to x 319. A positive angle
// turns counter-clockwise, lifting the right half; scale 200 widens it to x 300–339.
TEST(TransformedSprites, RotateAndScaleAboutTheCentre) {
    struct Case {
        const char* name;
        const char* args;  // scaleX, scaleY, rotation
        int x, y;          // a screen pixel
        uint32_t colour;
    } cases[] = {
        {"natural left", "100,100,0", 315, 100, red},
        {"natural right", "100,100,0", 325, 100, blue},
        {"natural outside", "100,100,0", 331, 100, 0},
        {"half turn swaps", "100,100,180", 315, 100, blue},
        {"quarter turn counter-clockwise: right half goes up", "100,100,90", 320, 93, blue},
        {"quarter turn: left half goes down", "100,100,90", 320, 107, red},
        {"double width reaches further", "200,100,0", 335, 100, blue},
    };
    for (const Case& c : cases) {
        TestGame g(game(std::string("lsp2 0,\":c;halves.bmp\",320,100,") + c.args + "\nprint 1\n"));
        ASSERT_EQ(g.run(), "end") << g.fatalText();
        EXPECT_EQ(shown(g, c.x, c.y), c.colour) << c.name;
    }
    // The background's red 0x80 and the sprite's blue 0xFF sit in different channels, so the sum
    // is 0x8000FF.
    TestGame add(game("bg #800000,1\nlsp2add 0,\":c;halves.bmp\",320,100,100,100,0\nprint 1\n"));
    ASSERT_EQ(add.run(), "end") << add.fatalText();
    EXPECT_EQ(shown(add, 325, 100), 0x8000FFu) << "additive blending saturates per channel";
}

TEST(TransformedSprites, RotationIsCorrectedOnce) {
    // msp2 adds to the rotation: 350 + 370 = 720 becomes 360 and 10 − 20 = −10 becomes 350, so 360
    // is added or taken once, not reduced into 0–359.
    TestGame g(game("lsp2 0,\":c;a.bmp\",0,0,100,100,350\nmsp2 0,0,0,0,0,370\nlsp2 1,\":c;a.bmp\",0,0,100,100,10\n"
                    "msp2 1,0,0,0,0,-20\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    EXPECT_EQ(g.e().gfx.transformed[0].rotation, 360);
    EXPECT_EQ(g.e().gfx.transformed[1].rotation, 350);
}

// Cells are 2 pixels wide with greys 10, 20, 30. Cell 3 is one past the count, so drawing clamps
// currentCell to 2 and the centre (5, 5) shows grey 30.
TEST(TransformedSprites, ACellAtTheCountDrawsTheLast) {
    TransformedSprite t;
    t.x = t.y = 5;
    t.pic.dib = makeSurface(6, 2, [](int x, int) { return uint32_t(x / 2 + 1) * 0x0A0A0A; });  // cells 10, 20, 30
    t.pic.cellCount = 3;
    t.pic.currentCell = 3;
    Surface target = makeSurface(16, 16, [](int, int) { return 0u; });
    drawTransformedSprite(t, target, {0, 0, 15, 15}, 640, 480);
    EXPECT_EQ(t.pic.currentCell, 2);
    EXPECT_EQ(pixelAt(target, 5, 5), 0x1E1E1Eu) << "the centre shows the last cell";
}

TEST(Sprites, GradationRecoloursTheKeyRows) {
    // With :a grad is 2 wide with an all-black, opaque mask. Green rows 1–3 become a ramp toward
    // 200,100,0: 0 on row 1, half (0x643200) on row 2, full on row 3; row 0 stays black.
    TestGame g(game("lsp 0,\":a;grad.bmp\",0,0\nsp_rgb_gradation 0,0,0,0,200,100,0,0,255,0,7\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    const Surface& d = sprite(g, 0).pic.dib;
    EXPECT_EQ(pixelAt(d, 0, 1), 0x000000u);
    EXPECT_EQ(pixelAt(d, 1, 2), 0x643200u);
    EXPECT_EQ(pixelAt(d, 0, 3), 0xC86400u);
    EXPECT_EQ(pixelAt(d, 2, 2), 0x070707u) << "the mask beside it";
    EXPECT_EQ(pixelAt(d, 0, 0), 0u);
}

}  // namespace
