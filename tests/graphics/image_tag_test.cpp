// Image tags: every form loaded through lsp in a tiny game, and the errors of broken tags and files.
#include <gtest/gtest.h>

#include "graphics/pictures.h"
#include "support/test_game.h"

namespace {

// Wraps each test's script in a minimal game with small pictures. They are a 4x2 face whose left
// half is coloured and right half black, a 6-pixel-wide strip, flat 2x2 background and mask
// images, an 8x8 JPEG, a 2x1 PNG with partial alpha, truncated BMP and JPEG files, and a
// two-colour 8-bit BMP.
std::map<std::string, std::string> pictures(const std::string& script) {
    auto halves = [](int x, int) -> uint32_t { return x < 2 ? 0xC86432 : 0x000000; };
    return {
        {"0.txt", "*define\ngame\n*start\n" + script + "end\n"},
        {"face.bmp", bmpFile(4, 2, halves)},
        {"strip.bmp", bmpFile(6, 2, [](int x, int) { return uint32_t(x * 40); })},
        {"bg.bmp", solidBmp(2, 2, 0xC8C8C8)},
        {"mask.bmp", solidBmp(2, 2, 0x404040)},
        {"photo.jpg", jpegFile(8, 8, [](int, int) { return 0x808080u; })},
        {"glass.png", pngFile(2, 1, [](int, int) { return 0xFF0000u; }, [](int x, int) { return x ? 255 : 55; })},
        {"broken.bmp", solidBmp(8, 8, 0).substr(0, 70)},
        {"broken.jpg", jpegFile(8, 8, [](int, int) { return 0u; }).substr(0, 40)},
        {"pal.bmp", bmp8File(2, 1, {0x102030, 0x405060}, [](int x, int) { return x; })},
    };
}

const ImageSurface& sprite(TestGame& g, int n) { return g.e().gfx.sprites[static_cast<size_t>(n)].pic; }

TEST(ImageTag, ModesAndCells) {
    // Each sprite loads with one tag form: alpha, no tag, copy after transmode, animated cells
    // with a fixed delay or a delay list, a colour key and a palette index. The last sprite is
    // loaded from a name starting with * and no file.
    TestGame g(pictures(R"(lsp 0,":a;face.bmp",0,0
lsp 1,"face.bmp",0,0
transmode copy
lsp 2,"face.bmp",0,0
lsp 3,":l/3,160,2;strip.bmp",0,0
lsp 4,":c/2,<100,300>,0;strip.bmp",0,0
lsp 5,":c/2,100,3;strip.bmp",0,0
lsp 6,":#ff00FF;face.bmp",0,0
lsp 7,":!3;pal.bmp",0,0
lsp 8,"*3"
)"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    EXPECT_EQ(sprite(g, 0).mode, ModeAlpha);
    // An alpha picture shows half its width, here 2 of the face's 4 columns.
    EXPECT_EQ(sprite(g, 0).visibleWidth(), 2);
    // Without a tag, sprite 1 takes the default mode. After transmode copy, the same file loads as
    // ModeCopy.
    EXPECT_EQ(sprite(g, 1).mode, ModeLeftUp);
    EXPECT_EQ(sprite(g, 2).mode, ModeCopy);
    const ImageSurface& cursor = sprite(g, 3);
    EXPECT_EQ(cursor.mode, ModeLeftUp);
    EXPECT_EQ(cursor.cellCount, 3);
    EXPECT_EQ(cursor.cellDelay, 160);
    EXPECT_EQ(cursor.animMode, AnimPingPong);
    // A bracketed delay list sets cellDelay to -1 and fills cellDelays instead.
    EXPECT_EQ(sprite(g, 4).cellDelay, -1);
    EXPECT_EQ(sprite(g, 4).cellDelays, (std::vector<int32_t>{100, 300}));
    EXPECT_EQ(sprite(g, 4).animMode, AnimLoop);
    // With 3 as the last number, the given delay of 100 is not kept, and cellDelay becomes
    // 0xFFFFFF.
    EXPECT_EQ(sprite(g, 5).cellDelay, 0xFFFFFF);
    EXPECT_EQ(sprite(g, 6).mode, ModeColorKey);
    // The colour ff00FF, written in mixed case, parses to red 255, green 0 and blue 255.
    EXPECT_EQ(sprite(g, 6).keyRed, 255);
    EXPECT_EQ(sprite(g, 6).keyGreen, 0);
    EXPECT_EQ(sprite(g, 6).keyBlue, 255);
    EXPECT_EQ(sprite(g, 7).keyIndex, 3);
    // "*3" yields a picture 1 pixel wide in the default mode.
    EXPECT_EQ(sprite(g, 8).dib.width, 1);
    EXPECT_EQ(sprite(g, 8).mode, ModeLeftUp);
}

TEST(ImageTag, FiltersMasksAndFormats) {
    TestGame g(pictures(R"(lsp 0,"<b128>:c;bg.bmp",0,0
lsp 1,"<rgb255,128,0>:c;bg.bmp",0,0
lsp 2,":mmask.bmp;bg.bmp",0,0
lsp 3,":c;photo.jpg",0,0
lsp 4,"glass.png",0,0
)"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    // 0xC8 is 200, and 200*128/255 truncates to 100, which is 0x64.
    EXPECT_EQ(pixelAt(sprite(g, 0).dib, 1, 1), 0x646464u) << "200 * 128 / 255";
    // Each channel of 200 is scaled by its own factor over 255, giving 200, 100 and 0.
    EXPECT_EQ(pixelAt(sprite(g, 1).dib, 0, 0), 0xC86400u);
    const ImageSurface& masked = sprite(g, 2);
    EXPECT_EQ(masked.mode, ModeAlpha);
    // The 2-wide picture and its 2-wide mask are joined side by side into one 4-wide alpha
    // picture.
    EXPECT_EQ(masked.dib.width, 4);
    EXPECT_EQ(pixelAt(masked.dib, 0, 0), 0xC8C8C8u);
    EXPECT_EQ(pixelAt(masked.dib, 2, 0), 0x404040u);
    EXPECT_EQ(sprite(g, 3).dib.width, 8);
    // JPEG is lossy, so the grey may come back up to 2 away from 0x80.
    EXPECT_NEAR(static_cast<int>(pixelAt(sprite(g, 3).dib, 3, 3) & 0xFF), 0x80, 2);
    const ImageSurface& png = sprite(g, 4);
    EXPECT_EQ(png.mode, ModeAlpha) << "a PNG with transparency becomes an alpha picture";
    EXPECT_EQ(png.dib.width, 4);
    EXPECT_EQ(pixelAt(png.dib, 0, 0), 0xFF0000u);
    // x=0 has alpha 55, so its mask is 255-55 = 200, which is 0xC8. x=1 is opaque, so its mask is
    // 0.
    EXPECT_EQ(pixelAt(png.dib, 2, 0), 0xC8C8C8u) << "mask = 255 - alpha";
    EXPECT_EQ(pixelAt(png.dib, 3, 0), 0u);
}

TEST(ImageTag, SameTagKeepsThePictureAndRewindsTheCell) {
    TestGame g(pictures("lsp 0,\":c/3,100,0;strip.bmp\",0,0\ncell 0,2\nlsp 0,\":c/3,100,0;strip.bmp\",5,5\n"));
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    // cell 0,2 moved the sprite to its third cell. Loading the same tag again rewinds it to the
    // first, while the new position 5 still applies.
    EXPECT_EQ(sprite(g, 0).currentCell, 0);
    EXPECT_EQ(g.e().gfx.sprites[0].x, 5);
}

TEST(ImageTag, JpegModeRetriesWithJpg) {
    std::map<std::string, std::string> files = pictures("jpegmode\nlsp 0,\"photo.bmp\",0,0\nlsp 1,\"PHOTO.BMP\",0,0\n");
    // Removing photo.bmp from the game files ensures that only the .jpg can satisfy the first lsp.
    files.erase("photo.bmp");
    TestGame g(files);
    EXPECT_EQ(g.run(), "fatal");
    EXPECT_EQ(sprite(g, 0).dib.width, 8) << "photo.bmp became photo.jpg";
    // The second lsp ends the run with the JPEGMODE load error, and its text names the file as
    // written, PHOTO.BMP.
    EXPECT_EQ(g.fatalCaption(), "ロードエラー(JPEGMODE)");
    EXPECT_NE(g.fatalText().find("PHOTO.BMP"), std::string::npos);
}

TEST(ImageTag, NoLoadErrorLeavesAMissingPictureEmpty) {
    TestGame g(pictures("noloaderror\nlsp 0,\"nothing.bmp\",0,0\n"));
    EXPECT_EQ(g.run(), "end") << g.fatalText();
    // With noloaderror set, the missing file causes no fatal error and the sprite is simply left
    // unloaded.
    EXPECT_FALSE(sprite(g, 0).loaded());
}

TEST(ImageTag, ErrorsOfBrokenTagsAndFiles) {
    struct Case {
        const char* script;
        const char* caption;
        const char* text;
    } cases[] = {
        {"lsp 0,\"<x>bg.bmp\",0,0", "タグエラー", "タグの指定がおかしいです。"},
        {"lsp 0,\"<rg1,2,3>bg.bmp\",0,0", "タグエラー", "タグの指定がおかしいです。"},
        {"lsp 0,\"<b128\",0,0", "タグエラー", "タグの指定がおかしいです。"},
        {"lsp 0,\":c/2,<100;strip.bmp\",0,0", "タグエラー", "タグの指定がおかしいです。"},
        {"lsp 0,\":c/2;strip.bmp\",0,0", "タグエラー", "タグの指定がおかしいです。"},
        {"lsp 0,\":#zz0000;bg.bmp\",0,0", "構文エラー", "カラー指定が間違っています。"},
        {"lsp 0,\"missing.bmp\",0,0", "ロードエラー", "ファイルmissing.bmpを開けません。"},
        {"lsp 0,\":c;\",0,0", "ロードエラー", "ファイルを開けません。"},
        {"lsp 0,\"face.xyz\",0,0", "ロードエラー", "ファイルface.xyzを開けません。"},
        {"lsp 0,\"broken.bmp\",0,0", "ロードエラー", "broken.bmpが壊れています"},
        {"lsp 0,\"broken.jpg\",0,0", "エラー", "JPEGがロード出来ません。"},
        {"lsp 0,\":mmask.bmp/2,1,0;strip.bmp\",0,0", "エラー", "複数セル画像はサポートしていません。"},
        {"lsp 0,\"<rgb1,2,3>pal.bmp\",0,0", "エラー", "フルカラー画像以外ではフィルタはかけられません"},
    };
    // The cases cover an unknown tag, truncated filter and delay tags, a cell count without
    // delays, a bad colour, missing, empty-named and unknown-type files, corrupt BMP and JPEG
    // files, a mask on a multi-cell picture and a filter on a palette picture.
    for (const Case& c : cases) {
        TestGame g(pictures(std::string(c.script) + "\n"));
        g.expectFatal("", c.caption, c.text, c.script);
    }
}

TEST(ImageTag, SpiRegistryHoldsFifty) {
    std::string script;
    // 51 registrations, one more than the registry keeps.
    for (int i = 0; i < 51; ++i) script += "spi \"Plug" + std::to_string(i) + ".dll|PIC\"\n";
    TestGame g(pictures(script));
    EXPECT_EQ(g.run(), "fatal");
    EXPECT_NE(g.fatalText().find("SPI設定が多すぎます。"), std::string::npos);
    // The first 50 registrations are kept after the 51st fails.
    ASSERT_EQ(g.e().gfx.imagePlugins.size(), 50u);
    // Names are stored in lower case.
    EXPECT_EQ(g.e().gfx.imagePlugins[0], "plug0.dll|pic");
}

}  // namespace
