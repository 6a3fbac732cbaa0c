// Plug-in libraries: the example plug-ins of plugins/ loaded into small games, the library cache
// and its confinement to the game folder, the plug-in commands and their errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "core/sjis.h"
#include "support/golden.h"
#include "support/test_game.h"

namespace {

// A game with some of the example plug-ins copied beside its script.
struct PluginGame : TestGame {
    PluginGame(const std::string& script, std::initializer_list<const char*> libraries, bool allow = true)
        : TestGame({{"0.txt", script}}) {
        for (const char* name : libraries) {
            std::string bytes = readFile(std::string(VELMORA_PLUGINS) + "/" + name + ".so");
            EXPECT_FALSE(bytes.empty()) << name;
            writeFile(dir + "/" + name + ".so", bytes);
        }
        e().options.allowPlugins = allow;
    }
};

std::string game(const std::string& define, const std::string& body) {
    return "*define\n" + define + "game\n*start\n" + body + "end\n";
}

TEST(Plugins, ExecDllWritesTheResultRegisters) {
    struct Case {
        const char* call;
        int number;
        const char* text;
    } cases[] = {
        {"exec_dll \"sum.dll/1,2,39\"", 42, "1+2+39=42"},
        {"exec_dll \"SUM.DLL/-5\"", -5, "-5=-5"},           // a name is looked up like any file of the game
        {"exec_dll \"sum.dll\"", 0, "=0"},                 // no '/': an empty parameter
        {"exec_dll \"sum.dll/7/8\"", 7, "7=7"},            // the library ends at the first '/'
    };
    for (const Case& c : cases) {
        PluginGame g(game("dim ?3[2]\n", std::string(c.call) + "\ngetret %1\ngetret $2\ngetret ?3[1]\n"), {"sum"});
        g.e().vars.num[1] = 99;
        EXPECT_EQ(g.run(), "end") << c.call << g.fatalText();
        EXPECT_EQ(g.num(1), c.number) << c.call;
        EXPECT_EQ(g.str(2), c.text) << c.call;
    }
}

TEST(Plugins, SpecifiedErrors) {
    struct Case {
        std::string script;
        const char* caption;
        const char* text;
    } cases[] = {
        {game("", "exec_dll \"none.dll/1\"\n"), "エラー", "exec_dllへのDLL指定が不正です"},
        {game("", "exec_dll \"snow.dll/1\"\n"), "エラー", "exec_dllへのDLL指定が不正です"},  // no VelmPlugInMain
        {game("setlayer 32, 0, \"snow.dll/1\"\n", ""), "エラー", "レイヤ番号が不正です"},
        {game("setlayer -1, 0, \"snow.dll/1\"\n", ""), "エラー", "レイヤ番号が不正です"},
        {game("", "layermessage 3, \"count\"\n"), "エラー", "そのレイヤにはメッセージ関数がありません。"},
        {game("setlayer 3, 0, \"sum.dll\"\n", "layermessage 3, \"count\"\n"), "エラー",
         "そのレイヤにはメッセージ関数がありません。"},
        {game("", "getret 5\n"), "構文エラー", "getretの第一引数は数字／文字変数／配列です。"},
    };
    for (const Case& c : cases) {
        PluginGame g(c.script, {"sum", "snow"});
        g.expectFatal("", c.caption, c.text, c.script);
    }
}

TEST(Plugins, WithoutPermissionNothingLoadsAndTheGameRunsOn) {
    PluginGame g(game("setlayer 0, 50, \"snow.dll/7,120\"\n",
                      "mov %1, 5\nexec_dll \"sum.dll/1,2\"\nexec_dll \"sum.dll/3\"\nlayermessage 0, \"count\"\n"
                      "getret %1\nlsp 1, \"*0\", 0, 0\nprint 1\n"),
                 {"sum", "snow"}, false);
    testing::internal::CaptureStderr();
    std::string r = g.run();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, "end") << g.fatalText();
    EXPECT_EQ(g.num(1), 0) << "no plug-in wrote the result register";
    EXPECT_TRUE(g.e().plugins.libraries.size() == 2 && !g.e().plugins.libraries[0].handle);
    // One line for each library asked for, however often the script asks.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_NE(err.find("\"sum.dll\"; run with --allow-plugins"), std::string::npos) << err;
    EXPECT_NE(err.find("\"snow.dll\""), std::string::npos) << err;
}

TEST(Plugins, OnlyFilesInsideTheGameFolderLoad) {
    struct Case {
        const char* library;
        const char* stderrHas;
    } cases[] = {
        {"..\\sum.dll", "outside the game folder"},
        {"../sum.dll", "outside the game folder"},
        {"link.dll", "outside the game folder"},        // a link that leads out
        {"win.dll", "is a Windows library"},             // a Windows DLL with no Linux build beside it
        {"gone.dll", "not found"},
    };
    for (const Case& c : cases) {
        PluginGame g("", {});
        std::string root = g.dir + "/game";
        writeFile(root + "/0.txt", utf8ToSjis(game("", std::string("exec_dll \"") + c.library + "/1\"\n")));
        writeFile(g.dir + "/sum.so", readFile(std::string(VELMORA_PLUGINS) + "/sum.so"));
        writeFile(root + "/win.dll", "MZ");
        ASSERT_EQ(symlink("../sum.so", (root + "/link.so").c_str()), 0);
        g.e().options.gameDir = root;
        g.e().files.setRoot(root);
        testing::internal::CaptureStderr();
        g.expectFatal("", "エラー", "exec_dllへのDLL指定が不正です", c.library);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.stderrHas), std::string::npos) << c.library << ": " << err;
        EXPECT_EQ(g.num(1), 0);
    }
}

TEST(Plugins, LibrariesAreLoadedOnceAndTheCacheHoldsTwoHundredFiftySix) {
    std::string script = "*define\ngame\n*start\n";
    for (int i = 0; i < 256; ++i) script += "dllfont \"f" + std::to_string(i) + ".dll\"\n";
    script += "exec_dll \"sum.dll/4\"\nend\n";
    PluginGame g(script, {"sum"});
    testing::internal::CaptureStderr();
    g.expectFatal("", "エラー", "exec_dllへのDLL指定が不正です", "the 257th name finds no entry");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g.e().plugins.libraries.size(), 256u);

    PluginGame once(game("", "exec_dll \"sum.dll/1\"\nexec_dll \"sum.dll/2\"\ngetret %1\n"), {"sum"});
    EXPECT_EQ(once.run(), "end");
    EXPECT_EQ(once.num(1), 2);
    EXPECT_EQ(once.e().plugins.libraries.size(), 1u);
}

TEST(Plugins, LayerLifeCycle) {
    // Initialize runs at `game` with the parameter; layermessage answers through the result registers.
    PluginGame g(game("setlayer 4, 50, \"snow.dll/7,120\"\n",
                      "layermessage 4, \"count\"\ngetret %1\ngetret $2\nlayermessage 4, \"what\"\ngetret %3\n"),
                 {"snow"});
    EXPECT_EQ(g.run(), "end") << g.fatalText();
    EXPECT_EQ(g.num(1), 120);
    EXPECT_EQ(g.str(2), "120 flakes");
    EXPECT_EQ(g.num(3), -1);
}

// The screen after the snow has fallen for a while, as a layer at sprite 10 over a grey background.
Surface snowAfter(int interval, int waitMs, const std::string& layerTag = "*0") {
    PluginGame g(game("setlayer 0, " + std::to_string(interval) + ", \"snow.dll/7,150\"\n",
                      "bg #404040, 1\nlsp 10, \"" + layerTag + "\", 0, 0\nprint 1\nwait " + std::to_string(waitMs) +
                          "\n"),
                 {"snow"});
    EXPECT_EQ(g.run(), "end") << g.fatalText();
    return g.e().screen.displaySurface;
}

// Flake pixels: bright grey under the message window's shade (the click mark's corner left out).
int countWhite(const Surface& s) {
    int n = 0;
    for (int y = 48; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) n += s.at(x, y)[0] > 0x80 && s.at(x, y)[0] == s.at(x, y)[2];
    return n;
}

TEST(Plugins, SnowLayerAtAFixedSeed) {
    Surface s = snowAfter(50, 1000);
    EXPECT_GT(countWhite(s), 150);
    compareWithGolden(s, goldenFolder("plugin") + "snow.png");
}

TEST(Plugins, LayerTimerRunsByItsInterval) {
    // Interval 0: the timer never runs and the flakes stay where Initialize put them.
    EXPECT_EQ(snowAfter(0, 100).pixels, snowAfter(0, 2000).pixels);
    EXPECT_NE(snowAfter(50, 100).pixels, snowAfter(50, 2000).pixels);
}

TEST(Plugins, LayerWithoutLibraryDrawsNothing) {
    Surface s = snowAfter(50, 500, "*5");  // layer 5 was never set
    EXPECT_EQ(countWhite(s), 0);
}

}  // namespace
