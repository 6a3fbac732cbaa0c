// Drawing commands: the screen filters' arithmetic, direct drawing (drawsp, drawsp2, drawsp3 and its
// matrix), the window copies, bars and numbers, shakes and screenshots, with small handmade pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include "graphics/drawing.h"
#include "graphics/graphics.h"
#include "graphics/decode/bmp.h"
#include "graphics/pictures.h"
#include "support/golden.h"
#include "support/test_game.h"

namespace {

// Colours are written 0xRRGGBB, the form pixelAt returns.
constexpr uint32_t red = 0xFF0000, blue = 0x0000FF, white = 0xFFFFFF;

// Every game wraps the script between the define block and end, next to the same five pictures.
std::map<std::string, std::string> game(const std::string& script) {
    return {
        {"0.txt", "*define\ngame\n*start\n" + script + "end\n"},
        // One colour over the whole screen: red 200, green 100, blue 30.
        {"scene.bmp", solidBmp(640, 480, 0xC8641E)},
        {"red.bmp", solidBmp(10, 10, red)},
        // Three cells, each 4 x 2: colour on the left, the mask (0: opaque) on the right.
        {"cells.bmp", bmpFile(24, 2, [](int x, int) { return (x % 8) < 4 ? uint32_t((x / 8 + 1) * 0x40) * 0x010101 : 0u; })},
        // A 4 x 4 alpha picture, left half red, right half blue, fully opaque.
        {"halves.bmp", bmpFile(8, 4, [](int x, int) { return x < 2 ? red : x < 4 ? blue : 0u; })},
    };
}

// Reads what the window last showed, not the drawing buffer.
uint32_t shown(TestGame& g, int x, int y) { return pixelAt(g.e().screen.displaySurface, x, y); }

TEST(Drawing, MonochromeAndNegativeInBothOrders) {
    // 200 + 100 + 30 = 330: luminance 110; inverted first: 765 - 330 = 435, luminance 145.
    struct Case {
        const char* name;
        const char* filters;
        uint32_t colour;
    } cases[] = {
        {"no filter", "", 0xC8641E},
        {"monochrome tints the luminance", "monocro #FF8000\n", 0x6E3700},  // 110, 110·128/255 = 55, 0
        {"negative 1 before monochrome", "monocro #FF8000\nnega 1\n", 0x914800},  // 145, 72, 0
        {"negative 2 after monochrome", "monocro #FF8000\nnega 2\n", 0x91C8FF},   // 255 - (110, 55, 0)
        {"negative alone", "nega 1\n", 0x379BE1},
        {"negative 2 alone", "nega 2\n", 0x379BE1},
        {"other negative values invert nothing", "nega 3\n", 0xC8641E},
        {"off ends the tint", "monocro #FF8000\nmonocro off\n", 0xC8641E},
        {"upper-case digits", "monocro #ffFFff\n", 0x6E6E6E},
    };
    for (const Case& c : cases) {
        // A fresh game each time: the background, then the filters, then print 1 to show the
        // screen through them.
        TestGame g(game(std::string("bg \"scene.bmp\",0\n") + c.filters + "print 1\n"));
        ASSERT_EQ(g.run(), "end") << c.name << ": " << g.fatalText();
        EXPECT_EQ(shown(g, 100, 100), c.colour) << c.name;
    }
}

TEST(Drawing, MalformedMonocroArgument) {
    // A non-hex digit, a plain word, a bare number, a short colour and nothing at all give the
    // same syntax error.
    for (const char* arg : {"#12345g", "red", "1", "#FF00", ""}) {
        TestGame g(game(std::string("monocro ") + arg + "\n"));
        g.expectFatal("", "構文エラー", "monocro命令の次は#rrggbbで色指定、もしくは、offでモノクロ指定を解除、です。", arg);
    }
}

TEST(Drawing, DrawspKeepsItsCellAndOpacity) {
    // The cell picture is 24 wide, three cells of 8 columns. Cell index 2 has colour (2 + 1) ·
    // 0x40 = 0xC0, in its left 4 columns, so x = 14 lies past the drawn cell on the cleared black.
    TestGame g(game("lsp 5,\":a/3,0,3;cells.bmp\",0,0\ndrawclear\ndrawsp 5,9,300,10,20\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    const ImageSurface& p = g.e().gfx.sprites[5].pic;
    EXPECT_EQ(p.currentCell, 2) << "cell 9 clamps to the count, and drawing to the last cell";
    EXPECT_EQ(p.opacity, 255) << "opacity clamps to 255 and stays";
    EXPECT_EQ(shown(g, 10, 20), 0xC0C0C0u) << "the third cell drawn at (10, 20)";
    EXPECT_EQ(shown(g, 14, 20), 0u);
}

TEST(Drawing, Drawsp2RestoresTheOpacity) {
    // Cell 1 has colour 0x80. At opacity 128 over the black fill that gives 0x40.
    TestGame g(game("lsp 5,\":a/3,0,3;cells.bmp\",0,0\ndrawfill 0,0,0\ndrawsp2 5,1,128,100,100,100,100,0\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    const ImageSurface& p = g.e().gfx.sprites[5].pic;
    EXPECT_EQ(p.currentCell, 1);
    EXPECT_EQ(p.opacity, -1) << "restored";
    EXPECT_EQ(shown(g, 100, 100), 0x404040u) << "0x80 at opacity 128";
}

TEST(Drawing, Drawsp3Matrix) {
    struct Case {
        const char* name;
        const char* matrix;
        int x, y;
        uint32_t colour;
    } cases[] = {
        {"identity: left half", "1000,0,0,1000", 99, 100, red},
        {"identity: right half", "1000,0,0,1000", 101, 100, blue},
        {"identity: outside", "1000,0,0,1000", 103, 100, white},
        {"mirror swaps the halves", "-1000,0,0,1000", 99, 100, blue},
        {"double width", "2000,0,0,1000", 96, 100, red},
        {"singular matrix draws nothing", "1000,1000,1000,1000", 100, 100, white},
        {"nearly singular draws nothing", "1000,0,0,0", 100, 100, white},
    };
    for (const Case& c : cases) {
        // The halves picture is 4 wide: columns 0 and 1 red, 2 and 3 blue. Each case starts from a
        // white fill, so white means nothing was drawn there.
        TestGame g(game(std::string("lsp 5,\":c;halves.bmp\",0,0\ndrawfill 255,255,255\ndrawsp3 5,0,255,100,100,") +
                        c.matrix + "\n"));
        ASSERT_EQ(g.run(), "end") << c.name << ": " << g.fatalText();
        EXPECT_EQ(shown(g, c.x, c.y), c.colour) << c.name;
        EXPECT_EQ(g.e().gfx.sprites[5].pic.mode, ModeAlpha) << "mode alpha stays: " << c.name;
        EXPECT_EQ(g.e().gfx.sprites[5].pic.opacity, -1) << "opacity restored: " << c.name;
    }
    // Red at opacity 102 over black: 255 · 102 / 255 = 102 = 0x66.
    TestGame half(game("lsp 5,\":a;halves.bmp\",0,0\ndrawfill 0,0,0\ndrawsp3 5,0,102,100,100,1000,0,0,1000\n"));
    ASSERT_EQ(half.run(), "end") << half.fatalText();
    EXPECT_EQ(shown(half, 99, 100), 0x660000u) << "opacity 102 of red over black";
}

TEST(Drawing, DirectDrawingStaysOffTheWindowUntilDraw) {
    // drawfill only changes the drawing buffer. ofscpy copies the window's red back, so the blue
    // never shows.
    TestGame g(game("bg #FF0000,1\ndrawfill 0,0,255\nofscpy\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    EXPECT_EQ(shown(g, 5, 5), red) << "ofscpy took back what the window showed";
    // This time draw shows the blue fill first. After drawclear, ofscpy can only bring back blue
    // from the window.
    TestGame d(game("bg #FF0000,1\ndrawfill 0,0,255\ndraw\ndrawclear\nofscpy\n"));
    ASSERT_EQ(d.run(), "end") << d.fatalText();
    EXPECT_EQ(shown(d, 5, 5), blue) << "draw showed the fill";
}

TEST(Drawing, BgcpyMakesTheShownScreenTheBackground) {
    // After csp -1 and a second print, the red at (5, 5) can only come from the copied background.
    TestGame g(game("bg \"scene.bmp\",1\nlsp 1,\":c;red.bmp\",0,0\nprint 1\nbgcpy\ncsp -1\nprint 1\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    EXPECT_EQ(g.e().gfx.bgName, "*bgcpy");
    EXPECT_EQ(shown(g, 5, 5), red) << "the sprite stays in the copied background";
    EXPECT_EQ(shown(g, 50, 50), 0xC8641Eu);
    // Blacks out the background, then restores it from the image the save files keep. A three-byte
    // input is refused.
    std::vector<uint8_t> image = copiedScreenImage(g.e());
    g.e().gfx.background.fill(0, 0, 0);
    ASSERT_TRUE(restoreCopiedScreen(g.e(), std::vector<char>(image.begin(), image.end())));
    EXPECT_EQ(pixelAt(g.e().gfx.background, 5, 5), red) << "the save files' copy reads back";
    EXPECT_FALSE(restoreCopiedScreen(g.e(), {'B', 'M', 0}));
}

TEST(Drawing, BarsOverTheirMaximum) {
    // Arguments are id, value, x, y, width, height, maximum and colour. For bar 0: 20 · 150 / 100
    // = 30 columns, 10..39, and 5 rows, 10..14.
    TestGame g(game("bar 0,150,10,10,20,5,100,#FF0000\nbar 1,0,10,30,20,5,100,#00FF00\nbar 2,5,10,40,20,5,0,#0000FF\n"
                    "print 1\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    EXPECT_EQ(shown(g, 39, 14), red) << "one and a half times the width";
    EXPECT_EQ(shown(g, 40, 14), 0u);
    EXPECT_EQ(shown(g, 10, 15), 0u) << "bottom edge exclusive";
    EXPECT_EQ(shown(g, 10, 30), 0u) << "a value of 0 draws nothing";
    EXPECT_EQ(shown(g, 10, 40), 0u) << "a maximum of 0 draws nothing";
}

TEST(Drawing, BarclearLeavesBarsUntilRefreshed) {
    // barclear alone leaves the bar on the window. Only repaint redraws without it.
    TestGame g(game("bar 0,10,10,10,20,5,10,#FF0000\nprint 1\nbarclear\nprint 1\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    EXPECT_EQ(shown(g, 15, 12), red) << "nothing was marked";
    TestGame r(game("bar 0,10,10,10,20,5,10,#FF0000\nprint 1\nbarclear\nrepaint\n"));
    ASSERT_EQ(r.run(), "end") << r.fatalText();
    EXPECT_EQ(shown(r, 15, 12), 0u);
}

// Whether any pixel of the columns [x0, x1) of rows [y0, y1) is lit.
bool lit(TestGame& g, int x0, int x1, int y0, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (shown(g, x, y)) return true;
    return false;
}

TEST(Drawing, PrnumPrintsFourDigits) {
    // Each digit cell is 10 wide. 1000 fills columns 0..39, 999 leaves 30..39 dark, and 7 is
    // padded to "  7", lighting only 20..29.
    TestGame g(game("prnum 0,1000,0,0,10,16,#FFFFFF\nprnum 1,999,0,20,10,16,#FFFFFF\nprnum 2,7,0,40,10,16,#FFFFFF\n"
                    "print 1\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    EXPECT_TRUE(lit(g, 30, 40, 0, 16)) << "1000 takes four characters";
    EXPECT_TRUE(lit(g, 0, 10, 0, 16));
    EXPECT_FALSE(lit(g, 30, 40, 20, 36)) << "999 takes three";
    EXPECT_FALSE(lit(g, 0, 20, 40, 56)) << "%3d pads 7 with two blanks";
    EXPECT_TRUE(lit(g, 20, 30, 40, 56));
}

TEST(Drawing, QuakeShakesOncePerHundredMilliseconds) {
    // One shake per full 100 ms: 250 gives 2 shakes and 200 ms on the timer, while 99 and negative
    // durations give none.
    for (auto [duration, ms] : {std::pair{250, 200}, {99, 0}, {-300, 0}}) {
        TestGame g(game("resettimer\nquake 5," + std::to_string(duration) + "\ngettimer %1\n"));
        ASSERT_EQ(g.run(), "end") << g.fatalText();
        EXPECT_EQ(g.num(1), ms) << duration;
    }
}


// Keeps every frame the window is shown.
class FrameRecorder : public HeadlessPlatform {
public:
    std::vector<Surface> frames;
    // Copies each presented surface, so later frames do not overwrite earlier ones.
    void present(const Surface& s, const Rect&) override { frames.push_back(s); }
};

// quakex 1 sweeps 0 → 16 → 0 → −16 → 0 pixels in 16 frames; the middle one is 4 pixels to the left,
// a black strip on the right.
TEST(Drawing, QuakexMiddleFrameGolden) {
    // The raw pointer stays usable after g takes ownership, as long as g lives.
    auto* recorder = new FrameRecorder;
    std::map<std::string, std::string> files = {
        {"0.txt", "*define\ngame\n*start\nbg \"stripes.bmp\",1\nquakex 1,160\nend\n"},
        {"stripes.bmp", bmpFile(640, 480, [](int x, int y) {
             // A 40-pixel checkerboard plus a ramp of x % 40 makes every column differ from its
             // neighbours, so any horizontal shift shows.
             return ((x / 40 + y / 40) % 2 ? 0x3060C0u : 0xE0C080u) + uint32_t(x % 40);
         })},
    };
    TestGame g(files, std::unique_ptr<HeadlessPlatform>(recorder));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    ASSERT_GE(recorder->frames.size(), 17u);
    // The shake's 16 frames and the still screen after them are the last 17 shown.
    const Surface& middle = recorder->frames[recorder->frames.size() - 17 + 8];
    compareWithGolden(middle, goldenFolder("graphics") + "quakex_middle.png");
    EXPECT_EQ(pixelAt(middle, 639, 100), 0u) << "the strip the shift uncovers is black";
    // Shifted 4 pixels left, the frame's column 0 shows the still screen's column 4.
    EXPECT_EQ(pixelAt(middle, 0, 0), pixelAt(g.e().screen.displaySurface, 4, 0));
}

// flushout zooms into the centre while whitening it: frame i adds 8·i to the stretched display and
// lays it over the last frame at opacity 64; after frames 4 … 31 the screen is white.
TEST(Drawing, FlushoutFramesAndTheWhiteEnd) {
    for (const char* command : {"flushout", "yugami"}) {
        auto* recorder = new FrameRecorder;
        TestGame g({{"0.txt", std::string("*define\ngame\n*start\nbg \"grey.bmp\",1\nresettimer\n") + command +
                                  " 270\ngettimer %1\nend\n"},
                    {"grey.bmp", solidBmp(640, 480, 0x646464)}},
                   std::unique_ptr<HeadlessPlatform>(recorder));
        ASSERT_EQ(g.run(), "end") << g.fatalText();
        ASSERT_GE(recorder->frames.size(), 29u);
        // The last 29 frames are the 28 effect frames for i = 4 … 31 and the still screen after
        // them, so frame[0] is i = 4 and frame[1] is i = 5.
        const Surface* frame = &recorder->frames[recorder->frames.size() - 29];
        // 100 + 32 = 132 over 100: 132·64/255 + 100·191/255 = 33 + 74; then 140 over 107: 35 + 80.
        EXPECT_EQ(pixelAt(frame[0], 320, 240), 0x6B6B6Bu) << command;
        EXPECT_EQ(pixelAt(frame[1], 320, 240), 0x737373u) << command;
        // A corner pixel matches the centre, so the whitening covers the whole screen and not just
        // the zoomed centre.
        EXPECT_EQ(pixelAt(frame[1], 5, 470), 0x737373u) << command << ": the whole screen";
        EXPECT_EQ(pixelAt(recorder->frames.back(), 17, 3), white) << command;
        EXPECT_EQ(shown(g, 600, 400), white);
        EXPECT_EQ(g.num(1), 280) << "28 frames (i = 4 … 31) of 270 / 27 ms each, held on the clock";
    }
}

// Authoring commands, each checked by the files it writes into the game folder.
std::unique_ptr<TestGame> playAuthoring(const std::string& script, std::map<std::string, std::string> files) {
    // Returns the game so the test can read the files written into its folder. EXPECT is used
    // instead of ASSERT because the function returns a value.
    files["0.txt"] = "*define\ngame\n*start\n" + script + "end\n";
    auto g = std::make_unique<TestGame>(files);
    EXPECT_EQ(g->run(), "end") << g->fatalText();
    return g;
}

// Loads a picture the game wrote. A failed load records a failure and returns an empty surface.
Surface written(TestGame& g, const std::string& name) {
    Surface s;
    EXPECT_TRUE(loadBmpFile(s, g.e().files, name)) << name;
    return s;
}

// A 6 x 3 sprite drawn on black and on white: a grey centre pixel, the border columns and the top row
// fully transparent (black on black, white on white), one half-transparent pixel.
uint32_t onBlack(int x, int y) { return x == 2 && y == 1 ? 0x808080u : x == 3 && y == 2 ? 0x404040u : 0u; }
// Pixel (2, 1) is grey on both backgrounds, (3, 2) is 0x40 on black and 0xC0 on white, and (3, 1)
// is black on both. Every other pixel is white on white.
uint32_t onWhite(int x, int y) {
    if (x == 2 && y == 1) return 0x808080u;
    if (x == 3 && y == 2) return 0xC0C0C0u;
    return x == 3 && y == 1 ? 0u : 0xFFFFFFu;  // one opaque black pixel
}

TEST(Authoring, Bw2aAndBw2a3WriteColourBesideMask) {
    // bw2a reads spr_b and spr_w, bw2a3 reads the picture from the b and w folders, and bw2a2
    // reads only lone_b. Each writes into out.
    auto g = playAuthoring("bw2a \"spr\"\nbw2a3 \"set.bmp\"\nbw2a2 \"lone\"\n",
                              {{"spr_b.bmp", bmpFile(6, 3, onBlack)}, {"spr_w.bmp", bmpFile(6, 3, onWhite)},
                               {"b/set.bmp", bmpFile(6, 3, onBlack)}, {"w/set.bmp", bmpFile(6, 3, onWhite)},
                               {"lone_b.bmp", bmpFile(4, 1, [](int x, int) { return x % 2 ? 0x202020u : 0u; })}});
    Surface out = written(*g, "out\\spr.bmp");
    // Columns 0 and 5, then 1 and 4 are transparent on every row, and so is the top row.
    ASSERT_EQ(out.width, 4);
    ASSERT_EQ(out.height, 2);
    EXPECT_EQ(pixelAt(out, 0, 0), 0x808080u) << "colour half: the picture on black";
    EXPECT_EQ(pixelAt(out, 2 + 0, 0), 0u) << "equal on black and white: opaque";
    EXPECT_EQ(pixelAt(out, 2 + 1, 0), 0u) << "black on both: opaque";
    // The mask is the difference between the white and black drawings: 0xC0 - 0x40 = 0x80.
    EXPECT_EQ(pixelAt(out, 2 + 1, 1), 0x808080u) << "(0xC0 - 0x40) brighter on white";
    EXPECT_EQ(pixelAt(out, 2 + 0, 1), 0xFFFFFFu) << "transparent";

    Surface set = written(*g, "out\\set.bmp");
    // 6 colour columns and 6 mask columns, untrimmed.
    EXPECT_EQ(set.width, 12) << "bw2a3 keeps the size the picture was drawn at";
    EXPECT_EQ(set.height, 3);
    EXPECT_EQ(pixelAt(set, 6 + 3, 2), 0x808080u);

    // On pure white black is fully transparent, the dark grey nearly so. Only column pairs are
    // trimmed: the transparent left column stays, as its partner on the right is not transparent.
    Surface lone = written(*g, "out\\lone.bmp");
    ASSERT_EQ(lone.width, 8);
    EXPECT_EQ(pixelAt(lone, 1, 0), 0x202020u);
    // Black on white is fully transparent (mask 0xFF). Dark grey 0x20 gives 0xFF - 0x20 = 0xDF.
    EXPECT_EQ(pixelAt(lone, 4 + 0, 0), 0xFFFFFFu);
    EXPECT_EQ(pixelAt(lone, 4 + 1, 0), 0xDFDFDFu);
}

TEST(Authoring, TilesChainsAndGeneratedPictures) {
    auto g = playAuthoring(
        "bmpcut \"grid.bmp\",4,2\nchainbmp \"a.bmp\"\nchainbmp \"b.bmp\"\ncreatedummy \"d.bmp\"\n"
        "font2bmp \"ＭＳ ゴシック\",8,16\n",
        {{"grid.bmp", bmpFile(9, 4, [](int x, int y) { return uint32_t(x / 4 * 0x40 + y / 2 * 0x10) << 8; })},
         {"a.bmp", solidBmp(3, 2, red)},
         {"b.bmp", solidBmp(2, 4, blue)}});
    // bmpcut: whole 4 x 2 tiles only (two columns, two rows), named by column then row.
    for (auto [name, rgb] : {std::pair{"_grid00.bmp", 0x0000u}, {"_grid10.bmp", 0x4000u}, {"_grid11.bmp", 0x5000u}}) {
        Surface tile = written(*g, name);
        EXPECT_EQ(tile.width, 4) << name;
        EXPECT_EQ(pixelAt(tile, 3, 1), rgb) << name;
    }
    // A non-zero result from access means no such file exists.
    EXPECT_NE(access((g->dir + "/_grid20.bmp").c_str(), F_OK), 0) << "the ninth column makes no tile";

    // The 3 x 2 red picture followed by the 2 x 4 blue one gives 5 x 4. (2, 1) lies in the red
    // part and (3, 3) in the blue.
    Surface chain = written(*g, "out.bmp");
    EXPECT_EQ(chain.width, 5);
    EXPECT_EQ(chain.height, 4) << "as high as the picture added";
    EXPECT_EQ(pixelAt(chain, 2, 1), red);
    EXPECT_EQ(pixelAt(chain, 3, 3), blue);

    Surface dummy = written(*g, "d.bmp");
    EXPECT_EQ(dummy.width, 640);
    EXPECT_EQ(dummy.height, 480);
    EXPECT_EQ(pixelAt(dummy, 600, 20), white);
    int dark = 0;
    // Counts dark pixels along the middle row's left half.
    for (int x = 0; x < 300; ++x) dark += pixelAt(dummy, x, 240) < 0x404040u;
    EXPECT_GT(dark, 10) << "the name is written across the middle";

    Surface font = written(*g, "testfont.bmp");
    EXPECT_EQ(font.width, 57 * 8);
    EXPECT_EQ(font.height, 16);
    int lit = 0;
    // Only the first 8 x 16 cell is scanned here. The next loop adds the second cell to the same
    // count.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) lit += pixelAt(font, x, y) != 0;
    EXPECT_EQ(lit, 0) << "the first cell is a blank";
    for (int y = 0; y < 16; ++y)
        for (int x = 8; x < 16; ++x) lit += pixelAt(font, x, y) != 0;
    EXPECT_GT(lit, 4) << "then the digit 0";
}

}  // namespace
