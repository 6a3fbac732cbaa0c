// The message window: background and text-layer composition, showing and hiding, its commands.
#include <gtest/gtest.h>

#include <cstring>

#include "core/sjis.h"
#include "support/test_game.h"
#include "text/hooks.h"
#include "graphics/decode/bmp.h"
#include "graphics/glyph_drawing.h"
#include "graphics/graphics.h"
#include "text/text.h"

namespace {

const std::string head = "*define\ngame\n*start\n";

// Fills every pixel with a pattern that changes along both axes, so a composition that drops or
// shifts backdrop pixels shows up in the comparisons. Values wrap as uint8_t: at x = 40 the first
// byte is 280, stored as 24. The third byte stays between 51 and 200.
void paintBackdrop(Surface& s) {
    for (int y = 0; y < s.height; ++y) {
        uint8_t* p = s.row(y);
        for (int x = 0; x < s.width; ++x, p += 3) {
            p[0] = static_cast<uint8_t>(x * 7);
            p[1] = static_cast<uint8_t>(y * 5);
            p[2] = static_cast<uint8_t>(200 - (x + y) % 150);
        }
    }
}

// Runs the set-up script, then draws text straight over a backdrop with the window already shown.
Engine& drawOverBackdrop(TestGame& g, const std::string& text) {
    EXPECT_EQ(g.run(), "end") << g.fatalText();
    Engine& e = g.e();
    e.exec.closing = false;
    paintBackdrop(composedScreen(e));
    // Marks the window as already shown and composed, so the text goes straight over the backdrop.
    // The white background multiplies each channel by 255/255 and leaves the backdrop as it is.
    e.text.window.shown = e.text.window.composed = true;
    e.text.window.background = 0xFFFFFF;
    displayText(e, utf8ToSjis(text));
    return e;
}

TEST(MessageWindow, RecomposedTextMatchesTheFreshlyDrawnText) {
    // Runs once without a shadow and once with a 3,2 shadow offset, so recomposition must rebuild
    // the shadow pixels as well as the glyphs.
    for (const char* shadow : {"", "shadedistance 3,2\n"}) {
        TestGame g({{"0.txt", head + "textspeed 0\nrubyon\n" + shadow + "end\n"}});
        Engine& e = drawOverBackdrop(g, "色は匂へど#ff8000(散り/ちり)ぬるを");
        Surface drawn = composedScreen(e);
        // The copy gets a fresh backdrop over the whole screen, which wipes the window.
        // composeWindow must then rebuild exactly what live drawing left. Its rectangle is
        // inclusive, hence width - 1 and height - 1.
        Surface again = drawn;
        paintBackdrop(again);
        composeWindow(e, again, {0, 0, again.width - 1, again.height - 1});
        EXPECT_TRUE(again.pixels == drawn.pixels) << "shadow: " << shadow;
    }
}

// Text drawn at once is shown in one go at the end, text drawn with a speed character by character:
// either way the display and the window's picture hold what was composed, wherever it was shown.
TEST(MessageWindow, ShownTextReachesTheDisplayAndTheWindowPicture) {
    // "0" draws the whole text at once; "20" draws it character by character.
    for (const char* speed : {"0", "20"}) {
        TestGame g({{"0.txt", head + "textspeed " + speed + "\nend\n"}});
        Engine& e = drawOverBackdrop(g, "色は匂へど散りぬるを");
        const Surface &scene = composedScreen(e), &display = e.screen.displaySurface, &picture = e.screen.windowPicture;
        EXPECT_TRUE(picture.pixels == display.pixels) << "speed " << speed;
        // At once: the whole window; character by character: the characters' cells and their shadow.
        const TextWindow& w = e.text.window;
        // With a speed, the check covers only the first line: ten characters pitchX apart, from
        // originX, one glyph high.
        Rect shown = speed[0] == '0' ? clampedWindowRect(e)
                                     : Rect{w.originX, w.originY, w.originX + 10 * w.pitchX, w.originY + w.glyphH - 1};
        // Row length in bytes at 3 bytes a pixel, with both edges inclusive: left 10 and right 19
        // give 30 bytes.
        const size_t bytes = size_t(shown.right - shown.left + 1) * 3;
        for (int y = shown.top; y <= shown.bottom; ++y)
            ASSERT_EQ(0, std::memcmp(scene.at(shown.left, y), display.at(shown.left, y), bytes)) << "speed " << speed << ", row " << y;
    }
}

// Each channel inside the clip is multiplied by one byte of 0x8040FF and divided by 255. The low
// byte goes with byte 0 and the high byte with byte 2. For example, 200 in byte 1 becomes 200 *
// 0x40 / 255 = 50. Pixels outside the clip stay unchanged. textHidden must keep the glyph of あ
// out, or pixels under it would break these equalities.
TEST(MessageWindow, BackgroundColourMultipliesTheScreenAndTexthideLeavesTheText) {
    TestGame g({{"0.txt", head + "textspeed 0\nend\n"}});
    Engine& e = drawOverBackdrop(g, "あ");
    TextWindow& w = e.text.window;
    w.background = 0x8040FF;
    w.textHidden = true;
    Surface s = composedScreen(e);
    paintBackdrop(s);
    Surface before = s;
    Rect clip{30, 20, 60, 50};
    composeWindow(e, s, clip);
    // Samples every 7th row and every 11th column rather than every pixel.
    for (int y = 0; y < s.height; y += 7)
        for (int x = 0; x < s.width; x += 11) {
            const uint8_t* p = s.row(y) + x * 3;
            const uint8_t* q = before.row(y) + x * 3;
            // Clip edges are inclusive, like composeWindow's rectangle.
            bool inside = x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
            ASSERT_EQ(p[0], inside ? q[0] * 0xFF / 255 : q[0]) << x << "," << y;
            ASSERT_EQ(p[1], inside ? q[1] * 0x40 / 255 : q[1]) << x << "," << y;
            ASSERT_EQ(p[2], inside ? q[2] * 0x80 / 255 : q[2]) << x << "," << y;
        }
}

TEST(MessageWindow, ShowAndHide) {
    struct Case {
        const char* what;
        std::string script;
        bool shown;
    };
    const Case cases[] = {
        {"text shows the window", "あ\n", true},
        {"textoff hides it", "あ\ntextoff\n", false},
        {"texton shows it again", "あ\ntextoff\ntexton\n", true},
        {"textmode hides it", "あ\ntextmode 0\n", false},
        {"erasetextwindow 0 keeps it for textmode", "erasetextwindow 0\nあ\ntextmode 0\n", true},
        {"setwindow always hides it", "erasetextwindow 0\nあ\nsetwindow 8,8,5,4,20,20,0,4,0,0,0,#000000,0,0,300,200\n", false},
        {"textclear shows it", "textclear\n", true},
    };
    // Each case runs its script at text speed 0 to the end, then checks the window's shown flag.
    for (const Case& c : cases) {
        TestGame g({{"0.txt", head + "textspeed 0\n" + c.script + "end\n"}});
        EXPECT_EQ(g.run(), "end") << c.what << ": " << g.fatalText();
        EXPECT_EQ(g.e().text.window.shown, c.shown) << c.what;
    }
}

TEST(MessageWindow, SetwindowStoresTheGeometryAndClearsThePage) {
    // The backslash after あ waits for a click, which the input given to run supplies. い then
    // starts a fresh page, and setwindow must clear it. Arguments: origin 10,12; 5 columns, 4
    // lines; glyph 20 by 22 plus spacing 2 and 6, giving pitches 22 and 28; speed 7; bold 1;
    // shadow 0; colour; window 5,6 to 300,200.
    TestGame g({{"0.txt", head + "あ\\\nい\nsetwindow 10,12,5,4,20,22,2,6,7,1,0,#336699,5,6,300,200\nend\n"}});
    EXPECT_EQ(g.run("click\n"), "end") << g.fatalText();
    const TextPage& t = g.e().text;
    const TextWindow& w = t.window;
    EXPECT_EQ(w.originX, 10);
    EXPECT_EQ(w.originY, 12);
    EXPECT_EQ(w.columns, 5);
    EXPECT_EQ(w.lines, 4);
    EXPECT_EQ(w.pitchX, 22);
    EXPECT_EQ(w.pitchY, 28);
    EXPECT_EQ(t.style.speed, 7);
    EXPECT_TRUE(w.bold);
    EXPECT_FALSE(w.shadow);
    EXPECT_EQ(w.background, 0x336699);
    EXPECT_EQ(w.left, 5);
    EXPECT_EQ(w.bottom, 200);
    EXPECT_EQ(t.column, 0);
    EXPECT_EQ(t.line, 0);
    EXPECT_TRUE(t.backlog.empty()) << "setwindow clears the backlog";
    EXPECT_EQ(t.page, "");
}

TEST(MessageWindow, DefinitionBlockSettingsSurviveTheGameReset) {
    // setwindow stands inside *define, before game, and its geometry and speed must still hold
    // after the game starts.
    TestGame g({{"0.txt", std::string("*define\nsetwindow 10,12,5,4,20,22,2,6,7,1,0,#336699,5,6,300,200\ngame\n*start\nend\n")}});
    EXPECT_EQ(g.run(), "end") << g.fatalText();
    EXPECT_EQ(g.e().text.window.originX, 10);
    EXPECT_EQ(g.e().text.style.speed, 7);
}

TEST(MessageWindow, TextSpritesDrawThroughTheGlyphCode) {
    TestGame g({{"0.txt", head + "end\n"}});
    g.run();
    Surface s;
    s.create(80, 30);
    StringStyle style;
    // Glyphs 24 pixels square, each advancing 24 pixels.
    style.glyphW = style.glyphH = style.advance = 24;
    // The colour's high byte lands in byte 2 of each pixel, so ink is counted there, and bytes 0
    // and 1 must stay zero.
    drawStringToSurface(g.e().text.glyphs, s, 2, 3, utf8ToSjis("文字 列"), style, 0xFF0000);
    int red = 0, other = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const uint8_t* p = s.row(y) + x * 3;
            red += p[2] > 0;
            other += p[0] > 0 || p[1] > 0;
        }
    EXPECT_GT(red, 150) << "three characters, the blank skipped";
    EXPECT_EQ(other, 0);
    int lastInk = 0;
    for (int x = 0; x < s.width; ++x)
        for (int y = 0; y < s.height; ++y) lastInk = s.row(y)[x * 3 + 2] ? x : lastInk;
    EXPECT_GT(lastInk, 2 + 2 * 24) << "the third character is drawn at 2 * advance";
}

}  // namespace

namespace {

TEST(MessageWindow, ImageCommandsEraseTheWindowAsErasetextwindowSays) {
    struct Case {
        const char* mode;
        const char* command;
        bool shown;
    };
    // erasetextwindow 1 hides the window on both bg and cl, 0 on neither, and 2 only on bg.
    const Case cases[] = {
        {"1", "bg white,1", false}, {"0", "bg white,1", true},  {"2", "bg white,1", false},
        {"1", "cl a,1", false},     {"2", "cl a,1", true},      {"0", "cl a,1", true},
    };
    for (const Case& c : cases) {
        TestGame g({{"0.txt", head + "textspeed 0\nerasetextwindow " + c.mode + "\nあ\n" + c.command + "\nend\n"}});
        EXPECT_EQ(g.run(), "end") << g.fatalText();
        EXPECT_EQ(g.e().text.window.shown, c.shown) << c.mode << " " << c.command;
    }
}

}  // namespace

namespace {

// A solid BMP filled with 10,20,30, returned as a string so it can stand in the test game's file
// map.
std::string bmpOfSize(int w, int h) {
    Surface s;
    s.create(w, h);
    s.fill(10, 20, 30);
    std::vector<uint8_t> bytes = encodeBmp(s);
    return std::string(bytes.begin(), bytes.end());
}

TEST(MessageWindow, AWindowPictureSetsTheRectangleOnlyThroughSetwindow) {
    // The first setwindow names a picture and gives only the top-left corner 5,6, so the rectangle
    // comes from the picture's 60 by 40 size: right 64, bottom 45. setwindow2 then swaps in a 100
    // by 90 picture and must leave that rectangle as it is.
    TestGame g({{"0.txt", head + "setwindow 8,8,2,2,20,20,0,4,0,0,0,\"win.bmp\",5,6\nあ\n"
                                 "setwindow2 \":c;big.bmp\"\nend\n"},
                {"win.bmp", bmpOfSize(60, 40)},
                {"big.bmp", bmpOfSize(100, 90)}});
    EXPECT_EQ(g.run(), "end") << g.fatalText();
    const TextWindow& w = g.e().text.window;
    EXPECT_EQ(w.left, 5);
    EXPECT_EQ(w.top, 6);
    EXPECT_EQ(w.right, 5 + 60 - 1);
    EXPECT_EQ(w.bottom, 6 + 40 - 1);
    EXPECT_EQ(w.background, -1);
    EXPECT_EQ(w.backgroundPicture.dib.width, 100);
    // The picture is the window's background: its colour shows where no text is.
    const uint8_t* p = g.e().screen.displaySurface.row(44) + 62 * 3;
    EXPECT_EQ(p[0], 10);
    EXPECT_EQ(p[2], 30);
}

}  // namespace
