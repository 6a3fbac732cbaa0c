// Transitions: every numbered effect's frames and final picture, the cross-fade arithmetic, timing on
// the virtual clock, the speed settings and the effect commands.
#include <gtest/gtest.h>

#include "graphics/graphics.h"
#include "graphics/pictures.h"
#include "platform/system_files.h"
#include "shell/shell.h"
#include "support/test_game.h"

namespace {

// Colours are packed as 0xRRGGBB, the same way pixelAt packs them, so the red display and the blue
// scene set up in Rig compare directly against these.
constexpr uint32_t red = 0xFF0000, blue = 0x0000FF;

// Keeps every frame the engine shows.
class Recorder : public HeadlessPlatform {
public:
    // Each present call appends the surface it is given, so the vector holds the frames in order
    // and its last element is the final picture shown.
    std::vector<Surface> frames;
    void present(const Surface& s, const Rect&) override { frames.push_back(s); }
};

// A small screen whose display shows red while the composed scene is blue.
struct Rig {
    std::string dir = makeTempFolder();
    Recorder platform;
    // Declared after platform because members are initialised in declaration order, and the engine
    // is constructed with the recorder.
    Engine e{platform};
    Rig() {
        // Greys rise along each row and down the rows: pixel (x,y) gets (x+4y)*16 in all three
        // bytes, from 0 at (0,0) to 240 at (3,3). It is the mask passed to effects 15 and 18.
        writeFile(dir + "/dots.bmp", bmpFile(4, 4, [](int x, int y) { return uint32_t((x + 4 * y) * 16) * 0x010101; }));
        writeFile(dir + "/white.bmp", solidBmp(4, 4, 0xFFFFFF));
        initEngine(e);
        e.files.setRoot(dir);
        e.screen.screenWidth = 80;
        e.screen.screenHeight = 60;
        e.screen.displaySurface.create(80, 60);
        // Uses the screen size set just above, so those assignments must come first.
        ensureScreenSurfaces(e);
        // Fill takes bytes in memory order, so 0xFF lands in the third byte, which pixelAt reads
        // as red. The scene below gets blue the same way.
        e.screen.displaySurface.fill(0, 0, 0xFF);
        e.gfx.scene.fill(0xFF, 0, 0);
    }
    ~Rig() { removeTree(dir); }
    Surface& display() { return e.screen.displaySurface; }
    uint32_t now() { return platform.nowMs(); }
};

// True only when every pixel of s packs to colour; a surface with no pixels also passes.
bool allOf(const Surface& s, uint32_t colour) {
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (pixelAt(s, x, y) != colour) return false;
    return true;
}

TEST(Effects, EveryTransitionEndsOnTheScene) {
    struct Case {
        int number;
        const char* mask;
        bool gradual;  // some frame shows old and new together
    } cases[] = {{2, "", true},  {3, "", true},  {4, "", true},  {5, "", true},  {6, "", true},
                 {7, "", true},  {8, "", true},  {9, "", true},  {10, "", true}, {11, "", true},
                 {12, "", true}, {13, "", true}, {14, "", true}, {15, "dots.bmp", true},
                 {17, "", false}, {18, "dots.bmp", true}};
    // A fresh rig for each case, so the frame list and the dirty state start empty.
    for (const Case& c : cases) {
        Rig r;
        runEffect(r.e, c.number, 400, c.mask, nullptr);
        EXPECT_TRUE(allOf(r.display(), blue)) << "effect " << c.number;
        // Requiring two frames means the last-frame check below is about a real transition and not
        // a single copy.
        ASSERT_GT(r.platform.frames.size(), 1u) << "effect " << c.number;
        EXPECT_TRUE(allOf(r.platform.frames.back(), blue)) << "effect " << c.number << ": the last frame";
        bool mixed = false;
        // A frame counts as mixed when it is neither wholly the new scene nor wholly the old
        // display.
        for (const Surface& f : r.platform.frames) mixed = mixed || (!allOf(f, blue) && !allOf(f, red));
        EXPECT_EQ(mixed, c.gradual) << "effect " << c.number;
        EXPECT_FALSE(r.e.gfx.dirty.pending());
    }
}

TEST(Effects, MosaicOutAndHoldLeaveTheScenePending) {
    // Effects 16 and 90 both end without copying the scene to the display.
    for (int number : {16, 90}) {
        Rig r;
        r.display().at(0, 59)[0] = 0x7F;  // the bottom-left pixel of the bottom-left block
        runEffect(r.e, number, 100, "", nullptr);
        EXPECT_FALSE(allOf(r.display(), blue)) << number << ": the new scene is not shown";
        EXPECT_TRUE(r.e.gfx.dirty.pending());
        // 79 is the last column of the 80-pixel-wide screen, so the pending area reaches the right
        // edge.
        EXPECT_EQ(r.e.gfx.dirty.right, 79);
        if (number == 16) {
            // The display is red, and the blue byte of (0,59) was set to 0x7F above, giving
            // 0xFF007F. (4,55) lies in the same coarse block, so it takes that corner's colour.
            EXPECT_EQ(pixelAt(r.display(), 4, 55), 0xFF007Fu) << "the coarsest block shows its corner";
        }
    }
}

TEST(Effects, CrossFadeFramesFollowTheBlendTable) {
    Rig r;
    uint32_t start = r.now();
    runEffect(r.e, 10, 1000, "", nullptr);
    ASSERT_EQ(r.platform.frames.size(), 256u) << "255 levels and the final copy";
    const Surface& first = r.platform.frames[0];
    // Red 0xFF0000 and blue 0x0000FF, one step apart: red drops to 0xFE and blue rises to 0x01.
    EXPECT_EQ(pixelAt(first, 0, 0), 0xFE0001u) << "level 1, even bytes only";
    const Surface& middle = r.platform.frames[127];
    EXPECT_EQ(pixelAt(middle, 0, 0), 0x80007Fu) << "odd bytes at level 128, even ones still at 127";
    EXPECT_EQ(pixelAt(middle, 1, 0), 0x7F0080u);
    // With d = 1000, 1000/256 truncates to 3, so 254 waits take 762 ms and the total comes to 792.
    EXPECT_EQ(r.now() - start, 254u * (1000 / 256) + 30) << "one d/256 wait per level, then the blank";
}

TEST(Effects, OnlyTheAreaChangesInItsTime) {
    Rig r;
    // The checks below take one corner of the area and one pixel just outside its right side and
    // its left side.
    Rect area{10, 10, 19, 19};
    uint32_t start = r.now();
    runEffect(r.e, 2, 480, "", &area);
    EXPECT_EQ(pixelAt(r.display(), 10, 10), blue);
    EXPECT_EQ(pixelAt(r.display(), 20, 10), red);
    EXPECT_EQ(pixelAt(r.display(), 9, 19), red);
    // The full 480 ms plus the same 30 as the cross-fade, although only part of the screen
    // changes.
    EXPECT_EQ(r.now() - start, 480u + 30);
}

// The mosaic-in effect covers the whole screen whatever area it is given, so it must end with the
// whole scene shown, not the fine mosaic outside the area.
TEST(Effects, MosaicInEndsOnTheWholeSceneWhateverTheArea) {
    Rig r;
    uint8_t* odd = r.e.gfx.scene.at(42, 42);  // outside the area, and no mosaic block's corner
    // Pure green, which appears nowhere else, so finding it on the display proves the scene itself
    // was copied there.
    odd[0] = 0, odd[1] = 0xFF, odd[2] = 0;
    Rect area{10, 10, 19, 19};
    runEffect(r.e, 17, 100, "", &area);
    EXPECT_EQ(pixelAt(r.display(), 42, 42), 0x00FF00u);
    // Equality of the whole pixel buffers rules out any leftover mosaic anywhere on the screen.
    EXPECT_EQ(r.display().pixels, r.e.gfx.scene.pixels);
}

TEST(Effects, SpeedSettingsAndSkipping) {
    struct Case {
        const char* name;
        int speed;
        bool cut, skip;
        int number;
        uint32_t elapsed;
    } cases[] = {
        {"normal", 0, false, false, 2, 16 * (800 / 16) + 30},
        {"halved", 1, false, false, 2, 16 * (400 / 16) + 30},
        {"speed 2 is instant, mask or not", 2, false, false, 18, 0},
        {"skipping runs 8 times faster", 0, false, true, 2, 16 * (100 / 16) + 30},
        {"effectcut while skipping is instant", 0, true, true, 2, 0},
        {"effectcut alone changes nothing", 0, true, false, 2, 16 * (800 / 16) + 30},
    };
    for (const Case& c : cases) {
        Rig r;
        // runEffect reads all three of these settings, so each case sets every one of them.
        r.e.gfx.effectSpeed = c.speed;
        r.e.gfx.effectCut = c.cut;
        r.e.read.skipMode = c.skip;
        uint32_t start = r.now();
        // Every case passes the dots.bmp mask, including the cases that run effect 2.
        runEffect(r.e, c.number, 800, "dots.bmp", nullptr);
        EXPECT_EQ(r.now() - start, c.elapsed) << c.name;
        EXPECT_TRUE(allOf(r.display(), blue)) << c.name;
    }
}

TEST(Effects, WhiteMaskChangesNothingUntilTheEnd) {
    Rig r;
    runEffect(r.e, 15, 256, "white.bmp", nullptr);
    // Every frame except the last stays red, so a wholly white mask holds the old picture until
    // the final copy.
    for (size_t i = 0; i + 1 < r.platform.frames.size(); ++i) ASSERT_TRUE(allOf(r.platform.frames[i], red)) << i;
    EXPECT_TRUE(allOf(r.display(), blue));
}

std::map<std::string, std::string> game(const std::string& script) {
    // Wraps the given commands in a minimal script and adds a 100x100 red a.bmp for the effect and
    // sprite commands to load.
    return {{"0.txt", "*define\ngame\n*start\n" + script + "end\n"}, {"a.bmp", solidBmp(100, 100, red)}};
}

TEST(EffectCommands, UserEffectsAndSettings) {
    TestGame g(game("effect 5,10,500\neffect 6,1\neffect 7,15,100,\"a.bmp\"\nwindoweffect 10,300\n"
                    "seteffectspeed 1\ngeteffectspeed %3\neffectblank 0\neffectcut\n"
                    "lsp 0,\":c;a.bmp\",0,0\nprint 5\n"));
    // fatalText appears in the message only when the run fails to reach the end.
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    const Graphics& x = g.e().gfx;
    EXPECT_EQ(x.effects[5].base, 10);
    EXPECT_EQ(x.effects[5].duration, 500);
    EXPECT_EQ(x.effects[6].base, 1);
    EXPECT_EQ(x.effects[7].mask, "a.bmp");
    EXPECT_EQ(x.windowEffect.base, 10);
    EXPECT_EQ(x.windowEffect.duration, 300);
    // geteffectspeed stores the value set by seteffectspeed 1 into %3.
    EXPECT_EQ(g.num(3), 1);
    EXPECT_TRUE(x.effectCut);
    // (99,99) is the last pixel of the 100x100 red sprite drawn at 0,0, so print 5 reached the
    // display with effectcut set.
    EXPECT_EQ(pixelAt(g.e().screen.displaySurface, 99, 99), red);
}

TEST(EffectCommands, Errors) {
    struct Case {
        const char* script;
        const char* caption;
        const char* text;
    } cases[] = {
        {"effect 1,10,500", "パラメータエラー", "effect命令の第一パラメータは2～255です。"},
        {"effect 256,10,500", "パラメータエラー", "effect命令の第一パラメータは2～255です。"},
        {"print 15,1000", "エラー", "エフェクトの三番目の画像指定がありません。"},
        {"print 19,100", "エラー", "不正なエフェクト番号です。EFFECT命令をチェックしてください。"},
        {"geteffectspeed 3", "構文エラー", "geteffectspeedの第一引数は数字変数です。"},
    };
    // 1 and 256 lie just outside the accepted range of 2 to 255. Effect 15 needs a mask image that
    // print does not supply, 19 is not a valid effect number, and geteffectspeed refuses a plain
    // number.
    for (const Case& c : cases) {
        TestGame g(game(std::string(c.script) + "\n"));
        g.expectFatal("", c.caption, c.text, c.script);
    }
}

}  // namespace
