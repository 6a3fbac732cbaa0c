// The other subsystems' plug-in seams, each with its example plug-in: effect 99's transition
// library, `spi` picture decoders, `arc` archive readers, `dllfont` glyphs and sound-press
// libraries; and the exported functions called as a plug-in would call them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/sjis.h"
#include "graphics/pictures.h"
#include "plugin/plugin.h"
#include "sound/sound_fixtures.h"
#include "support/golden.h"
#include "support/test_game.h"

namespace {

class Recorder : public HeadlessPlatform {
public:
    std::vector<Surface> frames;
    void present(const Surface& s, const Rect&) override { frames.push_back(s); }
};

// A game with example plug-ins and other files beside its script.
struct SeamGame : TestGame {
    SeamGame(const std::string& script, std::initializer_list<const char*> libraries,
             std::map<std::string, std::string> files = {}, std::unique_ptr<HeadlessPlatform> own = nullptr)
        : TestGame(withScript(files, script), std::move(own)) {
        for (const char* name : libraries)
            writeFile(dir + "/" + name + ".so", readFile(std::string(VELMORA_PLUGINS) + "/" + name + ".so"));
        e().options.allowPlugins = true;
    }
    static std::map<std::string, std::string> withScript(std::map<std::string, std::string> files,
                                                         const std::string& script) {
        files["0.txt"] = script;
        return files;
    }
};

std::string game(const std::string& define, const std::string& body) {
    return "*define\n" + define + "game\n*start\n" + body + "end\n";
}

// A RAWP picture (the rawpic example's format): w x h pixels of `rgb(x, y)`, rows from the top.
std::string rawPicture(int w, int h, uint32_t (*rgb)(int, int)) {
    std::string out = "RAWP";
    out += char(w & 0xFF), out += char(w >> 8), out += char(h & 0xFF), out += char(h >> 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = rgb(x, y);
            out += char(c >> 16), out += char(c >> 8 & 0xFF), out += char(c & 0xFF);
        }
    return out;
}

uint32_t gradient(int x, int y) { return uint32_t(x * 40) << 16 | uint32_t(y * 80) << 8 | 0x33; }

// A TARC archive (the tinyarc example's format) of name -> bytes.
std::string tinyArchive(const std::map<std::string, std::string>& entries) {
    std::string out = "TARC";
    for (const auto& [name, bytes] : entries) {
        out += name + '\0';
        uint32_t n = uint32_t(bytes.size());
        for (int i = 0; i < 4; ++i) out += char(n >> (8 * i) & 0xFF);
        out += bytes;
    }
    return out;
}

void expectGradient(const Surface& s, const std::string& what) {
    ASSERT_EQ(s.width, 4) << what;
    ASSERT_EQ(s.height, 2) << what;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(pixelAt(s, x, y), gradient(x, y)) << what << " " << x << "," << y;
}

TEST(PluginSeams, EffectLibraryRunsTheTransition) {
    auto recorder = std::make_unique<Recorder>();
    Recorder* frames = recorder.get();
    SeamGame g(game("", "bg #ff0000, 1\nbg #0000ff, 99, 200, \"wipe.dll\"\n"), {"wipe"}, {}, std::move(recorder));
    EXPECT_EQ(g.run(), "end") << g.fatalText();
    // The first frame that shows both pictures is the wipe's first; 200 ms make ten frames.
    size_t first = 0;
    auto mixed = [](const Surface& s) {
        bool red = false, blue = false;
        for (int y = 100; y < s.height; y += 7)
            for (int x = 0; x < s.width; x += 7) {
                const uint8_t* p = s.at(x, y);
                red |= p[2] > p[0];
                blue |= p[0] > p[2];
            }
        return red && blue;
    };
    while (first < frames->frames.size() && !mixed(frames->frames[first])) ++first;
    ASSERT_LT(first + 9, frames->frames.size());
    compareWithGolden(frames->frames[first + 4], goldenFolder("plugin") + "wipe_middle.png");
    // It ends on the new picture, drawn by the engine from the scene.
    EXPECT_FALSE(mixed(g.e().screen.displaySurface));
}

TEST(PluginSeams, EffectLibraryWithoutTheEntryIsAnError) {
    SeamGame g(game("", "bg #0000ff, 99, 200, \"snow.dll\"\n"), {"snow"});
    g.expectFatal("", "エラー", "エフェクトに指定したDLLが不正です", "snow has no Effect entry");
}

TEST(PluginSeams, PictureDecoderForLooseFilesAndArchiveReaderEntries) {
    std::string picture = rawPicture(4, 2, gradient);
    SeamGame g(game("spi \"RAWPIC.DLL|RAW\"\narc \"extra.tar|tinyarc.dll\"\n",
                    "lsp 1, \":c;loose.raw\", 0, 0\nlsp 2, \":c;inside.raw\", 0, 0\n"),
               {"rawpic", "tinyarc"}, {{"loose.raw", picture}, {"extra.tar", tinyArchive({{"inside.raw", picture}})}});
    EXPECT_EQ(g.run(), "end") << g.fatalText();
    expectGradient(g.e().gfx.sprites[1].pic.dib, "a loose file, by its path");
    expectGradient(g.e().gfx.sprites[2].pic.dib, "an entry the archive reader delivered, by its bytes");
}

TEST(PluginSeams, PictureAndArchiveFailures) {
    struct Case {
        std::string define, body, text;
    } cases[] = {
        // No decoder for the extension, a decoder that refuses the bytes, a name no reader holds.
        {"", "lsp 1, \":c;loose.raw\", 0, 0\n", "ファイルloose.rawを開けません。"},
        {"spi \"rawpic.dll|raw\"\n", "lsp 1, \":c;broken.raw\", 0, 0\n", "ファイルbroken.rawを開けません。"},
        {"spi \"rawpic.dll|raw\"\narc \"extra.tar|tinyarc.dll\"\n", "lsp 1, \":c;absent.raw\", 0, 0\n",
         "ファイルabsent.rawを開けません。"},
    };
    for (const Case& c : cases) {
        SeamGame g(game(c.define, c.body), {"rawpic", "tinyarc"},
                   {{"loose.raw", rawPicture(4, 2, gradient)}, {"broken.raw", "RAWP\x09\x00"},
                    {"extra.tar", tinyArchive({{"inside.raw", "x"}})}});
        g.expectFatal("", "ロードエラー", c.text, c.body);
    }
}

TEST(PluginSeams, GlyphLibraryDrawsStyleThreeTextSprites) {
    const std::string sprite = "lsp 1, \":s/24,24,0,3;#ffff00あ\", 0, 0\n";
    SeamGame g(game("", "dllfont \"blockfont.dll\"\n" + sprite + "dllfont \"\"\nlsp 2, \":s/24,24,0,3;#ffff00あ\", 0, 0\n"),
               {"blockfont"});
    EXPECT_EQ(g.run(), "end") << g.fatalText();
    const Surface& library = g.e().gfx.sprites[1].pic.dib;
    const Surface& own = g.e().gfx.sprites[2].pic.dib;
    ASSERT_TRUE(library.loaded());
    // The library's frame: row 1 is covered from column 1 to 22 in yellow, opaque in the mask half.
    for (int x = 1; x <= 22; ++x) {
        EXPECT_EQ(pixelAt(library, x, 1), 0xFFFF00u) << x;
        EXPECT_EQ(library.at(library.width / 2 + x, 1)[0], 0) << x;
    }
    EXPECT_EQ(pixelAt(library, 0, 0), 0u);
    EXPECT_NE(library.pixels, own.pixels) << "dllfont \"\" switches the library off";
    EXPECT_EQ(g.e().gfx.glyphLibrary, nullptr);
}

TEST(PluginSeams, SoundPressLibraryUnpacksWaveSounds) {
    std::string wav = constantWav(4410, 0.25f);
    std::string packed = "VPK1";
    for (char c : wav) packed += char(c ^ 0x5A);
    SeamGame g(game("soundpressplgin \"vpk|unpack.dll\"\n", "wave \"ring.vpk\"\n"), {"unpack"}, {{"ring.vpk", packed}});
    EXPECT_EQ(g.run(), "end") << g.fatalText();
    EXPECT_EQ(g.e().sound.music.waveName, "ring.vpk");

    SeamGame none(game("", "wave \"ring.vpk\"\n"), {"unpack"}, {{"ring.vpk", packed}});
    none.expectFatal("", "ロードエラー", "ファイルring.vpkを開けません。", "no sound-press library registered");
}

// The exports as a plug-in calls them, bound to a small screen.
TEST(PluginSeams, ExportsActOnTheEngineThatCalled) {
    SeamGame g(game("", ""), {}, {{"pic.bmp", solidBmp(6, 3, 0x102030)}});
    Engine& e = g.e();
    bindPluginExports(e);
    int w = 0, h = 0;
    EXPECT_EQ(VelmGetWindowSize(&w, &h), 480);
    EXPECT_EQ(w, 640);
    DrawFill(300, 128, -4);  // clamped to 0..255
    EXPECT_EQ(pixelAt(e.screen.displaySurface, 5, 5), 0xFF8000u);
    VelmDC dest = VelmGetDestDC();
    ASSERT_TRUE(dest && dest->width == 640 && dest->height == 480);
    EXPECT_EQ(dest->pixels[0], 0x00);  // blue of the bottom-left pixel
    EXPECT_EQ(dest->pixels[2], 0xFF);

    VelmDIB dib{};
    AllocDIB(&dib, "pic.bmp");
    EXPECT_EQ(dib.width, 6);
    EXPECT_EQ(dib.height, 3);
    EXPECT_EQ(dib.paletteCount, 0);
    ASSERT_NE(dib.pixels, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(dib.pixels)[0], 0x30);
    FreeDIB(&dib);
    EXPECT_EQ(dib.pixels, nullptr);

    // A missing picture: the loader's error is raised once the plug-in returns, the record is zeros.
    AllocDIB(&dib, "gone.bmp");
    EXPECT_EQ(dib.width, 0);
    EXPECT_EQ(dib.pixels, nullptr);
    EXPECT_EQ(VelmDoEvents(), 1) << "a pending error asks the plug-in to stop";
    EXPECT_THROW(raisePendingPluginError(e), ScriptError);
    EXPECT_NO_THROW(raisePendingPluginError(e)) << "raised once";

    EXPECT_EQ(GetSpriteData(1000, &w, &h, nullptr), 0);
}

}  // namespace
