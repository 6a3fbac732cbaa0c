// Scene composition: placement of standing images, the layer order, the background window, the
// dirty rectangle and the animation tick.
#include <gtest/gtest.h>

#include "graphics/graphics.h"
#include "graphics/pictures.h"
#include "support/test_game.h"

namespace {

// Colours in the 0xRRGGBB form that pixelAt returns; black appears as 0u in the expectations.
constexpr uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, white = 0xFFFFFF;

std::map<std::string, std::string> game(const std::string& script) {
    return {
        {"0.txt", "*define\ngame\n*start\n" + script + "end\n"},
        {"red.bmp", solidBmp(20, 20, red)},
        {"green.bmp", solidBmp(20, 20, green)},
        {"blue.bmp", solidBmp(20, 20, blue)},
        {"face.bmp", bmpFile(200, 400, [](int x, int) { return x < 100 ? red : 0u; })},
        {"wall.bmp", solidBmp(640, 480, red)},
        {"strip.bmp", bmpFile(6, 2, [](int x, int) { return uint32_t(x * 40) * 0x010101; })},
    };
}

// Reads the display surface, so a check sees only what a print has already shown.
uint32_t shown(TestGame& g, int x, int y) { return pixelAt(g.e().screen.displaySurface, x, y); }

TEST(Scene, StandingImageSitsOnTheBaselineByItsCentre) {
    // With :a the 200-wide file becomes a 100-wide picture whose right half is its all-zero, so
    // opaque, mask. Centred on 320 it starts at 320 − 50 = 270, and its 400 rows end at the bottom
    // edge: 480 − 400 = 80.
    TestGame g(game("ld c,\":a;face.bmp\",1\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    const StandingImage& c = g.e().gfx.standing[1];
    EXPECT_EQ(c.x, 270);
    EXPECT_EQ(c.y, 80);
    EXPECT_EQ(shown(g, 270, 80), red);
    EXPECT_EQ(shown(g, 269, 80), 0u);
}

// Pixel (320, 475) lies inside every picture: the standing images cover x 310–329 and y 460–479,
// the wall covers the screen, and both sprites 0 cover x 310–329 from y 470.
TEST(Scene, LayerOrder) {
    // Three standing images on one spot; sprite 10 and transformed sprite 0 on the same spot.
    const std::string standing = "humanpos 320,320,320\nld l,\":c;red.bmp\",0\nld c,\":c;green.bmp\",0\nld r,\":c;blue.bmp\",0\n";
    struct Case {
        const char* name;
        std::string script;
        uint32_t top;
    } cases[] = {
        {"right on top by default", standing, blue},
        {"humanorder lcr puts l on top", standing + "humanorder \"lcr\",0\n", red},
        {"humanorder rcl puts r on top", standing + "humanorder \"rcl\",0\n", blue},
        {"humanorder c: only c", standing + "humanorder \"c\",0\n", green},
        {"front sprite over standing images", standing + "lsp 10,\":c;wall.bmp\",0,0\n", red},
        {"humanz 5 puts sprite 10 behind", "humanz 5\n" + standing + "lsp 10,\":c;wall.bmp\",0,0\n", blue},
        {"transformed sprites above front sprites", "lsp 0,\":c;red.bmp\",310,470\nlsp2 0,\":c;green.bmp\",320,480,100,100,0\n", green},
        {"windowback puts them below", "windowback\nlsp 0,\":c;red.bmp\",310,470\nlsp2 0,\":c;green.bmp\",320,480,100,100,0\n", red},
        {"allsphide hides standing images", standing + "allsphide\n", 0},
        {"noteraseman keeps them", "noteraseman\n" + standing + "allsphide\n", blue},
    };
    // Each case starts a fresh game, and print 1 brings its scene onto the display before the
    // check.
    for (const Case& c : cases) {
        TestGame g(game(c.script + "print 1\n"));
        ASSERT_EQ(g.run(), "end") << c.name << ": " << g.fatalText();
        EXPECT_EQ(shown(g, 320, 475), c.top) << c.name;
    }
}

TEST(Scene, BackgroundColoursAndWindow) {
    // The window starts at (80, 60) and is 480×360, so it covers x 80–559 and y 60–419; (560, 420)
    // is the first pixel past it.
    TestGame g(game("bgalia 80,60,480,360\nbg white,1\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    EXPECT_EQ(shown(g, 100, 100), white);
    EXPECT_EQ(shown(g, 559, 419), white);
    EXPECT_EQ(shown(g, 10, 10), 0u);
    EXPECT_EQ(shown(g, 560, 420), 0u);

    TestGame colour(game("bg #102030,1\n"));
    ASSERT_EQ(colour.run(), "end") << colour.fatalText();
    EXPECT_EQ(shown(colour, 5, 5), 0x102030u);
    EXPECT_EQ(colour.e().gfx.bgName, "#102030");

    // A 20×20 picture centred on the screen covers x 310–329, so x 300 stays black.
    TestGame picture(game("bg \"red.bmp\",1\n"));
    ASSERT_EQ(picture.run(), "end") << picture.fatalText();
    EXPECT_EQ(shown(picture, 320, 240), red) << "a small picture is centred";
    EXPECT_EQ(shown(picture, 300, 240), 0u);
}

TEST(Scene, PrintZeroLeavesThePendingArea) {
    // print 0 draws nothing: the display stays black and the dirty rectangle keeps the sprite's
    // area.
    TestGame g(game("lsp 0,\":c;red.bmp\",0,0\nprint 0\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    EXPECT_EQ(shown(g, 5, 5), 0u);
    EXPECT_TRUE(g.e().gfx.dirty.pending());

    TestGame shownNow(game("lsp 0,\":c;red.bmp\",0,0\nprint 1\n"));
    ASSERT_EQ(shownNow.run(), "end");
    EXPECT_EQ(shown(shownNow, 5, 5), red);
    EXPECT_FALSE(shownNow.e().gfx.dirty.pending());
}

TEST(Scene, OpaqueFullScreenSpriteReplacesTheBackgroundEvenWhenHidden) {
    // The second print shows red, not white: with an opaque full-screen sprite the background is
    // not copied over the old scene, even after allsphide.
    TestGame g(game("bg white,1\nlsp 0,\":c;wall.bmp\",0,0,255\nprint 1\nallsphide\nprint 1\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    EXPECT_EQ(shown(g, 5, 5), red) << "the background copy is skipped; the old scene stays";
}

// 10000·10000 = 100,000,000 pixels exceeds 67,108,864; 2,000,000,000 squared does not fit in 32
// bits and must still be refused. Effects 7 and 300 are undefined.
TEST(Scene, Errors) {
    struct Case {
        const char* script;
        const char* text;
    } cases[] = {
        {"humanz 1000", "humanz指定が範囲外です。"},
        {"print 7", "未定義のエフェクトを使いました"},
        {"print 300", "未定義のエフェクトを使いました"},
        {"bgalia 0,0,10000,10000\nbg black,1", "背景が大きすぎます（最大67108864画素）。"},
        {"bgalia 0,0,2000000000,2000000000\nbg #ffffff,1", "背景が大きすぎます（最大67108864画素）。"},
    };
    for (const Case& c : cases) {
        TestGame g(game(std::string(c.script) + "\n"));
        EXPECT_EQ(g.run(), "fatal") << c.script;
        EXPECT_NE(g.fatalText().find(c.text), std::string::npos) << g.fatalText();
    }
}

TEST(Scene, AnimationTickBouncesBackAndForth) {
    // /3 splits the 6 columns into three 2-pixel cells with greys 0/40, 80/120 and 160/200; the
    // delay is 160 ms and mode 2 bounces.
    TestGame g(game("lsp 0,\":c/3,160,2;strip.bmp\",0,0\nprint 1\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    std::vector<int> cells;
    for (int i = 0; i < 6; ++i) {
        // 161 ms is just past the delay, so each tick moves one cell: up to 2, down to 0, up
        // again.
        g.platform->sleepMs(161);
        animationTick(g.e());
        cells.push_back(g.e().gfx.sprites[0].pic.currentCell);
    }
    EXPECT_EQ(cells, (std::vector<int>{1, 2, 1, 0, 1, 2}));
    EXPECT_EQ(shown(g, 0, 0), 160u * 0x010101) << "the tick shows cell 2 (columns 4-5) at once";

    // 100 ms is under the delay, so cell 2 stays.
    g.platform->sleepMs(100);
    animationTick(g.e());
    EXPECT_EQ(g.e().gfx.sprites[0].pic.currentCell, 2) << "not before the delay has passed";
}

}  // namespace

namespace {

// resetScene empties pictures, positions, the order and the hide range and sets a black
// background, while humanz and windowback keep the script's values.
TEST(Scene, GameResetEmptiesTheSceneButKeepsLayering) {
    TestGame g(game("humanz 7\nwindowback\nld l,\":c;red.bmp\",0\nlsp 3,\":c;red.bmp\",5,6\nlsp2 2,\":c;red.bmp\",5,6,100,100,0\n"
                    "sphide 1,2\nhumanorder \"rcl\",1\nbg white,1\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    resetScene(g.e());
    const Graphics& x = g.e().gfx;
    EXPECT_EQ(x.bgName, "black");
    EXPECT_TRUE(x.standing[0].tag.empty());
    EXPECT_TRUE(x.sprites[3].tag.empty());
    EXPECT_EQ(x.sprites[3].x, 0);
    EXPECT_TRUE(x.transformed[2].tag.empty());
    EXPECT_TRUE(x.humanorder.empty());
    EXPECT_EQ(x.hideLo, 9999);
    EXPECT_EQ(x.humanz, 7);
    EXPECT_TRUE(x.windowback);
}

}  // namespace
