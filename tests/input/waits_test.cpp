// The click wait's cursor, the mouse and timer commands, on the virtual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "input/cursor_picture.h"
#include "support/test_game.h"
#include "input/waits.h"

namespace {

using Files = std::map<std::string, std::string>;

// A 24-bit BMP of `cells` square cells side by side, cell i filled with colours[i]; the top-left
// pixel is magenta, the transparent colour of leftup pictures.
std::string cursorBmp(int size, const std::vector<uint32_t>& colours) {
    // Worked example for stride: 3 cells of 4 pixels give w = 12 and 36 bytes a row, already a
    // multiple of 4; a single cell gives 12 bytes; the mask rounds each row up to four bytes as
    // BMP rows need.
    int w = size * static_cast<int>(colours.size()), h = size;
    int stride = (w * 3 + 3) & ~3;
    // 54 bytes of headers: the 14-byte file header and the 40-byte info header, followed by the
    // pixel rows.
    std::string b(54 + static_cast<size_t>(stride * h), '\0');
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i)); };
    b[0] = 'B';
    b[1] = 'M';
    // File size at offset 2 and pixel data offset at 10; the info header size at 14, then width,
    // height, one plane and 24 bits per pixel. Compression and the other fields stay 0 from the
    // fill.
    put32(2, static_cast<uint32_t>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = (x == 0 && y == 0) ? 0xFF00FF : colours[static_cast<size_t>(x / size)];
            // A positive height means the rows are stored bottom-up, so picture row y goes to
            // stored row h - 1 - y.
            size_t at = 54 + static_cast<size_t>((h - 1 - y) * stride + x * 3);
            // Each pixel is stored as blue, green, red.
            b[at] = char(c & 0xFF);
            b[at + 1] = char((c >> 8) & 0xFF);
            b[at + 2] = char((c >> 16) & 0xFF);
        }
    return b;
}

// Reads a 3-byte surface pixel back as 0xRRGGBB; the surface keeps the same blue, green, red
// order.
uint32_t pixel(const Surface& s, int x, int y) {
    const uint8_t* p = s.row(y) + 3 * x;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

TEST(ClickCursor, AnimatesBackAndForthAndIsRemovedAfterTheClick) {
    TestGame g(Files{{"0.txt", "*define\ngame\n*start\nabssetcursor 0, \":l/3,160,2;cur.bmp\", 100, 50\nあ@\nend\n"},
                {"cur.bmp", cursorBmp(4, {0xFF0000, 0x00FF00, 0x0000FF})}});
    std::vector<uint32_t> seen;
    g.platform->onScreenshot = [&](const std::string&) {
        // (101, 51) is inside the cursor drawn at (100, 50), one pixel past the transparent
        // corner, so it shows the cell's colour.
        seen.push_back(pixel(g.e().screen.displaySurface, 101, 51));
    };
    EXPECT_EQ(g.run("screenshot a\nwait 170\nscreenshot b\nwait 170\nscreenshot c\nwait 170\nscreenshot d\nclick"), "end");
    // Screenshots 170 ms apart see the three cells in order and then the middle one again, because
    // the animation runs back and forth.
    EXPECT_EQ(seen, (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0x00FF00}));
    EXPECT_EQ(pixel(g.e().screen.displaySurface, 100, 50), 0u);  // the screen under it is back
    EXPECT_EQ(pixel(g.e().screen.displaySurface, 101, 51), 0u);
}

TEST(ClickCursor, RelativeCursorIsPlacedFromTheAnchor) {
    TestGame g(Files{{"0.txt", "*define\ngame\n*start\nend\n"}, {"cur.bmp", cursorBmp(4, {0x123456})}});
    Engine& e = g.e();
    // The cursor is set up directly rather than by a script command. Worked position: a relative
    // cursor is drawn at the anchor plus its offset, 200 + 5 = 205 and 100 + 6 = 106, and one more
    // pixel skips the transparent corner, giving (206, 107).
    ClickCursor& c = e.input.cursors[1];
    loadCursorPicture(e, c.picture, ":l/1,0,0;cur.bmp", false);
    c.relative = true;
    c.x = 5;
    c.y = 6;
    uint32_t seen = 0;
    g.platform->onScreenshot = [&](const std::string&) { seen = pixel(e.screen.displaySurface, 206, 107); };
    std::string error;
    // The replay is loaded by hand because clickWait is called directly, with no script run to
    // feed it.
    ASSERT_TRUE(g.platform->loadInput("screenshot a\nclick", error));
    clickWait(e, 1, 200, 100);
    EXPECT_EQ(seen, 0x123456u);
    EXPECT_EQ(pixel(e.screen.displaySurface, 206, 107), 0u);
}

TEST(ClickCursor, Errors) {
    TestGame a(Files{{"0.txt", "*define\ngame\n*start\nsetcursor 2, \"cur.bmp\", 0, 0\nend\n"}});
    EXPECT_EQ(a.run(), "fatal");
    EXPECT_EQ(a.fatalCaption(), "エラー");
    EXPECT_NE(a.fatalText().find("カーソルは０（通常）と１（クリック消去用）です。"), std::string::npos);
    TestGame b(Files{{"0.txt", "*define\ngame\n*start\nsetcursor 0, \"missing.bmp\", 0, 0\nend\n"}});
    EXPECT_EQ(b.run(), "fatal");
    EXPECT_EQ(b.fatalCaption(), "ロードエラー");
    TestGame c(Files{{"0.txt", "*define\ngame\n*start\nsetcursor 0, \"bad.bmp\", 0, 0\nend\n"}, {"bad.bmp", "BM\x10"}});
    EXPECT_EQ(c.run(), "fatal");
    EXPECT_EQ(c.fatalCaption(), "ロードエラー");
}

TEST(ClickWait, PositionAndMouseCommands) {
    TestGame g(Files{{"0.txt", "*define\ngame\n*start\nclickpos %1, %2\nwait 1000\ngetmousepos %3, %4\n"
                          "movemousecursor 7, 8\ngetmousepos %5, %6\nend\n"}});
    // clickpos reads the position of the click at (120, 45); the move at 1000 ms sets what
    // getmousepos reads, and movemousecursor then sets it again to 7, 8.
    EXPECT_EQ(g.run("click 120 45\n@1000 move 30 40"), "end");
    EXPECT_EQ(g.num(1), 120);
    EXPECT_EQ(g.num(2), 45);
    EXPECT_EQ(g.num(3), 30);
    EXPECT_EQ(g.num(4), 40);
    EXPECT_EQ(g.num(5), 7);
    EXPECT_EQ(g.num(6), 8);
}

TEST(ClickWait, LrclickTellsLeftFromRight) {
    TestGame left(Files{{"0.txt", "*define\ngame\n*start\nlrclick\nend\n"}});
    EXPECT_EQ(left.run("click"), "end");
    // lrclick leaves 1 in the result for a left click and 0 for a right one.
    EXPECT_EQ(left.e().result.number, 1);
    TestGame right(Files{{"0.txt", "*define\ngame\n*start\nlrclick\nend\n"}});
    EXPECT_EQ(right.run("rclick"), "end");
    EXPECT_EQ(right.e().result.number, 0);
}

TEST(ClickWait, RightClickDuringAutoModeOnlyStopsIt) {
    TestGame g(Files{{"0.txt", "*define\ngame\n*start\nあ@\nlrclick\nend\n"}});
    // Auto mode ends the first wait; the right click at 2000 ms is used up by stopping auto mode,
    // so lrclick only sees the second one.
    EXPECT_EQ(g.run("menu 40019\n@2000 rclick\nrclick"), "end");  // auto mode ends the first wait
    EXPECT_FALSE(g.e().read.autoMode);
    EXPECT_EQ(g.e().result.number, 0);  // the second right click reached lrclick
}

TEST(ClickWait, KeysThatClick) {
    // Space and Enter click; `n` starts skipping, which passes this wait and the next.
    for (const char* key : {"space", "Return", "n"}) {
        TestGame g(Files{{"0.txt", "*define\ngame\n*start\nあ@\nい@\nend\n"}});
        // Skipping started by `n` passes both waits, so no click is sent after it.
        std::string input = std::string("key ") + key + (key[0] == 'n' ? "" : "\nclick");
        EXPECT_EQ(g.run(input), "end") << key;
    }
    TestGame g(Files{{"0.txt", "*define\ngame\n*start\nあ@\nend\n"}});
    // With no key that clicks, the run stops at the 5000 ms limit instead of ending.
    EXPECT_EQ(g.run("key a", 5000), "time-limit");  // other letters do not end the wait
}

TEST(ClickWait, AutomaticModeEndsAfterItsWaitTime) {
    // A negative wait time counts per character of the display string ("あいう@" has four).
    for (auto [waitMs, expected] : {std::pair{500, 500}, std::pair{-100, 400}}) {
        TestGame g(Files{{"0.txt", "*define\ngame\n*start\ntextspeed 0\nresettimer\nあいう@\ngettimer %1\nend\n"}});
        g.e().window.autoWaitSlider.value = waitMs;
        EXPECT_EQ(g.run("menu 40019"), "end");
        EXPECT_GE(g.num(1), expected) << waitMs;
        EXPECT_LT(g.num(1), expected + 6) << waitMs;
    }
}

TEST(Timer, GettimerCountsFromResettimerAndWaittimerWaits) {
    TestGame g(Files{{"0.txt", "*define\ngame\n*start\ngettimer %1\nresettimer\nwaittimer 250\ngettimer %2\nend\n"}});
    EXPECT_EQ(g.run(), "end");
    EXPECT_GE(g.num(1), 500);  // before resettimer: the time since start
    EXPECT_GE(g.num(2), 250);
    // waittimer waits until 250 ms have passed since resettimer, so %2 lands just past 250.
    EXPECT_LT(g.num(2), 256);
}

TEST(Arguments, NonVariablesAreFatal) {
    struct Case {
        const char* line;
        const char* message;
    };
    // Each line puts a constant or a string where a number variable is needed, and each must stop
    // the game with a syntax error naming the argument.
    const Case cases[] = {
        {"gettimer 5", "gettimerの引数は数字変数です。"},
        {"getmousepos %1, 3", "getmouseposの第ニ引数は数字変数です。"},
        {"clickpos 1, %2", "clickposの第一引数は数字変数です。"},
        {"getjoypad %1,%2,%3,%4,%5,%6,%7,%8,%9,10", "getjoypadの第十引数は数字変数です。"},
        {"isfull 1", "isfullの引数は数字変数です。"},
    };
    for (const Case& c : cases) {
        TestGame g(Files{{"0.txt", std::string("*define\ngame\n*start\n") + c.line + "\nend\n"}});
        EXPECT_EQ(g.run(), "fatal") << c.line;
        EXPECT_EQ(g.fatalCaption(), "構文エラー") << c.line;
        EXPECT_NE(g.fatalText().find(c.message), std::string::npos) << c.line;
    }
}

}  // namespace
