// drawImage's arithmetic for every mode, the clipping and cell rules, and BMP reading and writing.
#include <gtest/gtest.h>

#include "graphics/pictures.h"
#include "core/rect.h"
#include "core/surface.h"
#include "platform/platform.h"
#include "graphics/decode/bmp.h"

namespace {

constexpr uint32_t grey = 0x646464;  // the target's colour: 100 in every channel

Surface target(int w = 8, int h = 4) {
    return makeSurface(w, h, [](int, int) { return grey; });
}

ImageSurface picture(int w, int h, const PixelFn& colour, int mode, int opacity = -1) {
    ImageSurface img;
    img.dib = makeSurface(w, h, colour);
    img.mode = mode;
    img.opacity = opacity;
    return img;
}

uint32_t rgb(int v) { return uint32_t(v) << 16 | uint32_t(v) << 8 | uint32_t(v); }

TEST(BlendTable, IsTheIntegerProduct) {
    const BlendTable& t = blendTable();
    EXPECT_EQ(t.t[255][77], 77);   // 19635 / 255 = 77 exactly (a shift by 8 would give 76)
    EXPECT_EQ(t.t[0][200], 0);
    EXPECT_EQ(t.t[128][200], 100);  // 25600 / 255 = 100.4
    EXPECT_EQ(t.t[200][191], 149);  // 38200 / 255 = 149.8, floored rather than rounded
}

// A row of 17 pixels of colour c (with mask m beside it in alpha mode) over the grey target. The
// first 16 pixels go through the wide inner loop, the 17th through the narrow one; both must agree.
struct BlendCase {
    const char* name;
    int mode;
    bool premultiplied;
    int opacity;
    int colour, mask;
    int expected;
};

TEST(DrawImage, BlendsEachMode) {
    // Worked out by hand over the target's 100; "a·b/255" is the product divided by 255 and floored.
    const BlendCase cases[] = {
        // 200·(255−64)/255 + 100·64/255 = 38200/255 + 6400/255 = 149 + 25
        {"alpha opaque", ModeAlpha, false, -1, 200, 64, 174},
        // 200·0/255 + 100·255/255 = 0 + 100
        {"alpha fully transparent", ModeAlpha, false, -1, 200, 255, 100},
        // picture weight k = (255−64)·128/255 = 24448/255 = 95;
        // 200·95/255 + 100·(255−95)/255 = 19000/255 + 16000/255 = 74 + 62
        {"alpha with opacity", ModeAlpha, false, 128, 200, 64, 136},
        // min(255, 200 + 100·64/255) = 200 + 25
        {"premultiplied opaque", ModeAlpha, true, -1, 200, 64, 225},
        // min(255, 255 + 100·200/255) = min(255, 255 + 78)
        {"premultiplied saturates", ModeAlpha, true, -1, 255, 200, 255},
        // min(255, 200·100/255 + 100·64/255) = 20000/255 + 6400/255 = 78 + 25
        {"premultiplied with opacity", ModeAlpha, true, 100, 200, 64, 103},
        {"copy opaque", ModeCopy, false, -1, 200, 0, 200},
        // 200·0/255 + 100·255/255 = 0 + 100
        {"copy opacity 0", ModeCopy, false, 0, 200, 0, 100},
        // 200·255/255 + 100·0/255 = 200 + 0
        {"copy opacity 255", ModeCopy, false, 255, 200, 0, 200},
        // 200·128/255 + 100·127/255 = 25600/255 + 12700/255 = 100 + 49
        {"copy opacity 128", ModeCopy, false, 128, 200, 0, 149},
    };
    constexpr int width = 17;
    for (const BlendCase& c : cases) {
        bool alpha = c.mode == ModeAlpha;
        ImageSurface img = picture(alpha ? 2 * width : width, 1,
                                   [&](int x, int) { return rgb(x < width ? c.colour : c.mask); }, c.mode, c.opacity);
        img.premultiplied = c.premultiplied;
        Surface dst = target(24, 4);
        drawImage(img, dst, nullptr, 3, 2, 640, 480);
        EXPECT_EQ(pixelAt(dst, 3, 2), rgb(c.expected)) << c.name << ": first pixel";
        EXPECT_EQ(pixelAt(dst, 3 + width - 1, 2), rgb(c.expected)) << c.name << ": last pixel";
        EXPECT_EQ(pixelAt(dst, 3 + width, 2), grey) << c.name << ": only the visible half is drawn";
    }
}

TEST(DrawImage, ColourKeysSkipTheKeyPixel) {
    // Two cells of 2 pixels: red key at top-left, blue at top-right.
    auto colour = [](int x, int y) -> uint32_t {
        if (y == 0 && x == 0) return 0xFF0000;
        if (y == 0 && x == 3) return 0x0000FF;
        return (x == 1 || x == 2) ? 0x0000FF : 0xFF0000;
    };
    struct Case {
        int mode;
        uint32_t shown;  // colour of the first cell's non-key pixels
    } cases[] = {{ModeLeftUp, 0x0000FF}, {ModeRightUp, 0xFF0000}};
    for (const Case& c : cases) {
        ImageSurface img = picture(4, 2, colour, c.mode);
        img.cellCount = 2;  // the first cell is shown; the right-up key comes from the last cell
        Surface dst = target();
        drawImage(img, dst, nullptr, 0, 0, 640, 480);
        for (int x = 0; x < 2; ++x)
            for (int y = 0; y < 2; ++y) {
                uint32_t src = colour(x, y);
                EXPECT_EQ(pixelAt(dst, x, y), src == c.shown ? c.shown : grey) << "mode " << c.mode << " " << x << "," << y;
            }
    }
    ImageSurface keyed = picture(2, 1, [](int x, int) { return x ? 0x123456 : 0xABCDEF; }, ModeColorKey, 255);
    keyed.keyRed = 0x12;
    keyed.keyGreen = 0x34;
    keyed.keyBlue = 0x56;
    Surface dst = target();
    drawImage(keyed, dst, nullptr, 0, 0, 640, 480);
    EXPECT_EQ(pixelAt(dst, 0, 0), 0xABCDEFu);
    EXPECT_EQ(pixelAt(dst, 1, 0), grey);
}

TEST(DrawImage, PalettePicturesExpandAndKeyOnTheIndex) {
    ImageSurface img;
    img.dib.create(3, 1, 8);
    img.dib.palette[0] = 0x112233;
    img.dib.palette[1] = 0x112233;  // same colour, different index
    img.dib.palette[2] = 0xFF00FF;
    uint8_t* row = img.dib.row(0);
    row[0] = 0, row[1] = 1, row[2] = 2;
    img.mode = ModeLeftUp;
    Surface dst = target();
    drawImage(img, dst, nullptr, 0, 0, 640, 480);
    EXPECT_EQ(pixelAt(dst, 0, 0), grey);
    EXPECT_EQ(pixelAt(dst, 1, 0), 0x112233u);
    EXPECT_EQ(pixelAt(dst, 2, 0), 0xFF00FFu);

    img.mode = ModeAlpha;  // 8-bit pictures have no mask
    Surface untouched = target();
    drawImage(img, untouched, nullptr, 0, 0, 640, 480);
    EXPECT_EQ(untouched.pixels, target().pixels);
}

TEST(DrawImage, ClipsAgainstClipRectScreenAndTarget) {
    ImageSurface img = picture(20, 2, [](int x, int) { return rgb(x); }, ModeCopy);
    Surface dst = target(8, 4);
    drawImage(img, dst, nullptr, -10, 1, 640, 480);
    EXPECT_EQ(pixelAt(dst, 0, 1), rgb(10)) << "the 11th column lands at column 0";
    EXPECT_EQ(pixelAt(dst, 7, 2), rgb(17));
    EXPECT_EQ(pixelAt(dst, 0, 0), grey);

    Surface clipped = target(8, 4);
    Rect clip{2, 0, 3, 1};
    drawImage(img, clipped, &clip, 0, 0, 640, 480);
    EXPECT_EQ(pixelAt(clipped, 2, 1), rgb(2));
    EXPECT_EQ(pixelAt(clipped, 4, 1), grey);
    EXPECT_EQ(pixelAt(clipped, 2, 2), grey);

    Surface screenLimited = target(8, 4);
    drawImage(img, screenLimited, nullptr, 0, 0, 5, 480);  // a 5-pixel-wide screen
    EXPECT_EQ(pixelAt(screenLimited, 4, 0), rgb(4));
    EXPECT_EQ(pixelAt(screenLimited, 5, 0), grey);
}

TEST(DrawImage, ClampsTheCellAndSkipsOtherDepths) {
    // Three cells of 2 pixels: 10, 20, 30. A cell at or past the count draws (and becomes) the last.
    for (int cell : {3, 5}) {
        ImageSurface img = picture(6, 1, [](int x, int) { return rgb(10 * (x / 2 + 1)); }, ModeCopy);
        img.cellCount = 3;
        img.currentCell = cell;
        Surface dst = target();
        drawImage(img, dst, nullptr, 0, 0, 640, 480);
        EXPECT_EQ(img.currentCell, 2) << "cell " << cell;
        EXPECT_EQ(pixelAt(dst, 0, 0), rgb(30)) << "cell " << cell;
        EXPECT_EQ(pixelAt(dst, 2, 0), grey) << "cell " << cell << ": a cell is 2 pixels wide";
    }

    ImageSurface fourBit;
    fourBit.dib.create(4, 4, 4);
    Surface untouched = target();
    drawImage(fourBit, untouched, nullptr, 0, 0, 640, 480);
    EXPECT_EQ(untouched.pixels, target().pixels);
}

// copyRectTwice against copyRect into the first target and from there into the second, on rectangles
// inside, across every edge, outside and empty, and with a second target of another size.
TEST(CopyRectTwice, GivesWhatTwoCopiesGive) {
    auto noise = [](uint32_t seed) {
        return [seed](int x, int y) { return (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ seed) & 0xFFFFFF; };
    };
    const Rect rects[] = {{2, 1, 7, 3},   {-3, -2, 4, 2}, {5, 3, 20, 9}, {0, 0, 10, 6},
                          {11, 0, 15, 6}, {4, 2, 3, 2},   {4, 1, 4, 5}};
    for (const Rect& r : rects)
        for (int otherWidth : {11, 9}) {
            Surface from = makeSurface(11, 7, noise(1));
            Surface to = makeSurface(11, 7, noise(2)), also = makeSurface(otherWidth, 7, noise(3));
            Surface wantTo = to, wantAlso = also;
            copyRect(from, wantTo, r);
            copyRect(wantTo, wantAlso, r);
            copyRectTwice(from, to, also, r);
            std::string what = std::to_string(r.left) + "," + std::to_string(r.top) + " to " + std::to_string(r.right) +
                               "," + std::to_string(r.bottom) + ", second target " + std::to_string(otherWidth) + " wide";
            EXPECT_EQ(to.pixels, wantTo.pixels) << what;
            EXPECT_EQ(also.pixels, wantAlso.pixels) << what;
        }
}

TEST(Bmp, RoundTripsAndConvertsDepths) {
    Surface s = makeSurface(3, 2, [](int x, int y) { return uint32_t(0x102030 * (x + 1) + y); });
    std::vector<uint8_t> file = encodeBmp(s);
    Surface back;
    ASSERT_TRUE(loadBmpMemory(back, file.data(), file.size()));
    EXPECT_EQ(back.pixels, s.pixels);

    // A 32-bit BMP of the same picture becomes 24-bit on load.
    std::vector<uint8_t> file32(file.begin(), file.begin() + 54);
    file32[28] = 32;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const uint8_t* p = s.pixels.data() + y * s.stride + x * 3;
            file32.insert(file32.end(), {p[0], p[1], p[2], 0});
        }
    ASSERT_TRUE(loadBmpMemory(back, file32.data(), file32.size()));
    EXPECT_EQ(back.bitsPerPixel, 24);
    EXPECT_EQ(back.pixels, s.pixels);

    // 16-bit (5-5-5): white and pure blue.
    std::vector<uint8_t> file16(file.begin(), file.begin() + 54);
    file16[18] = 2, file16[22] = 1;  // 2 x 1
    file16[28] = 16;
    file16.insert(file16.end(), {0xFF, 0x7F, 0x1F, 0x00});
    ASSERT_TRUE(loadBmpMemory(back, file16.data(), file16.size()));
    EXPECT_EQ(pixelAt(back, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(pixelAt(back, 1, 0), 0x0000FFu);
}

TEST(Bmp, ClampsAnOversizedPaletteCount) {
    std::string bytes = bmp8File(2, 1, {0xFF0000, 0x00FF00}, [](int x, int) { return x; });
    std::vector<uint8_t> file(bytes.begin(), bytes.end());
    file[46] = 0x00, file[47] = 0x04;  // colours used 1024, more than 8 bits allow; only 256 are in the file
    Surface s;
    ASSERT_TRUE(loadBmpMemory(s, file.data(), file.size()));
    EXPECT_EQ(s.palette.size(), 256u);
    EXPECT_EQ(s.palette[1], 0x00FF00u);
}

TEST(Bmp, RefusesBrokenFiles) {
    std::string good = solidBmp(4, 4, 0x808080);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not BM", "XX" + good.substr(2)},
        {"truncated pixels", good.substr(0, good.size() - 10)},
        {"truncated header", good.substr(0, 30)},
        {"absurd size", [&] {
             std::string b = good;
             b[18] = b[19] = b[20] = '\xFF', b[21] = 0x7F;
             return b;
         }()},
        {"negative width", [&] {
             std::string b = good;
             b[21] = '\x80';
             return b;
         }()},
    };
    for (const Case& c : cases) {
        Surface s;
        std::string why;
        EXPECT_FALSE(loadBmpMemory(s, reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &why)) << c.name;
        EXPECT_FALSE(s.loaded()) << c.name;
    }
}

}  // namespace
