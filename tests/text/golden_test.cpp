// Golden images: a page of horizontal and of vertical text with ruby and shadow, compared with
// reference PNGs within a small tolerance (font rasterisers differ slightly between versions).
//
// The references were written with VELMORA_UPDATE_GOLDEN=1 and checked by eye at 4x zoom: glyphs
// anti-aliased on the 3x grid, ruby centred above (horizontal) or beside (vertical) its base, the
// coloured word, the one-pixel shadow to the right and the (2, 2) shadow below right, kinsoku
// keeping 。 and 、 off the line starts, vertical forms for ー, 「 and 。.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/sjis.h"
#include "support/golden.h"
#include "support/test_game.h"
#include "text/hooks.h"
#include "graphics/graphics.h"
#include "text/text.h"

namespace {

// A backdrop with light and dark areas, so both the text and its shadow show.
void paintBackdrop(Surface& s) {
    for (int y = 0; y < s.height; ++y) {
        uint8_t* p = s.row(y);
        for (int x = 0; x < s.width; ++x, p += 3) {
            p[0] = static_cast<uint8_t>(60 + (x * 120) / s.width);
            p[1] = static_cast<uint8_t>(40 + (y * 160) / s.height);
            p[2] = static_cast<uint8_t>(((x / 80 + y / 80) % 2) ? 150 : 90);
        }
    }
}

const Surface& renderPage(TestGame& g, const std::string& text) {
    EXPECT_EQ(g.run(), "end") << g.fatalText();
    Engine& e = g.e();
    Surface& screen = composedScreen(e);
    paintBackdrop(screen);
    // The window is already on the screen: the text is drawn straight over the backdrop.
    e.text.window.shown = e.text.window.composed = true;
    e.text.window.background = 0xFFFFFF;
    e.exec.closing = false;  // the set-up script has ended; the page is drawn after it
    displayText(e, utf8ToSjis(text));
    return screen;
}

const char* page =
    "吾輩は(猫/ねこ)である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
    "ニャーニャー泣いていた事だけは#ffcc00記憶#ffffffしている。「吾輩はここで始めて(人間/にんげん)というものを見た」";

TEST(GoldenText, HorizontalPageWithRubyAndShadow) {
    TestGame g({{"0.txt", std::string("*define\ngame\n*start\ntextspeed 0\nrubyon\n"
                                      "setwindow 21,16,23,10,26,26,0,16,0,1,1,#ffffff,0,0,639,479\nend\n")}});
    compareWithGolden(renderPage(g, page), goldenFolder("text") + "horizontal.png");
}

TEST(GoldenText, VerticalPageWithRubyAndShadow) {
    TestGame g({{"0.txt", std::string("*define\ngame\n*start\ntextspeed 0\nrubyon\ntateyoko 1\nshadedistance 2,2\n"
                          "setwindow 60,30,12,14,26,26,16,0,0,1,1,#ffffff,0,0,639,479\nend\n")}});
    compareWithGolden(renderPage(g, page), goldenFolder("text") + "vertical.png");
}

}  // namespace
