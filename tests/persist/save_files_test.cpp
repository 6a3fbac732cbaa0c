// Save files: a game saved in the middle of a page and loaded again resumes at the page's start with
// its state; the place in the script survives an edit below it; broken files end in the broken-save
// error, never a crash; the save commands.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "core/sjis.h"
#include "engine/save_state.h"
#include "graphics/pictures.h"
#include "persist/persist.h"
#include "script/script_test_util.h"
#include "support/case_name.h"
#include "support/test_game.h"

namespace {

// The first page saves itself (slot 1) once the text is shown, changes everything, and loads the
// save again; %300 (a global, not in the file) tells the second pass from the first.
const char* const roundTrip = R"(*define
numalias tmp,300
dim ?3[4]
game
*start
setwindow 30,300,20,3,24,24,0,4,0,1,1,#102030,20,290,619,469
textcolor #ff8000
lsp 10,"red.bmp",30,40
lsp 11,":c/2,0,3;two.bmp",50,60
cell 11,1
ld l,"red.bmp",0
mov ?3[2],77
mov $2,"saved"
gosub *page
mov %301,1
end
*page
mov %1,5:mov %2,6:こんにちは@
if %300==1 goto *loaded
mov %300,1
savegame 1
mov %1,99:mov $2,"changed":mov ?3[2],0:csp -1:cl a,0:textcolor #000000
loadgame 1
*loaded
return
)";

struct LoadedGame {
    TestGame game;
    std::string exit;
    explicit LoadedGame(const std::string& script)
        : game({{"0.txt", script}, {"red.bmp", solidBmp(8, 8, 0xFF0000)}, {"two.bmp", bmpFile(16, 8, [](int x, int) {
                                                                              return x < 8 ? 0x0000FFu : 0x00FF00u;
                                                                          })}}),
          exit(game.run("click\nclick\nclick\n")) {}
};

TEST(SaveFiles, ALoadedGameResumesAtItsPageStartWithItsState) {
    LoadedGame g(roundTrip);
    Engine& e = g.game.e();
    ASSERT_EQ(g.exit, "end") << g.game.fatalText();
    EXPECT_EQ(g.game.num(301), 1);  // the call stack came back: return found its gosub
    EXPECT_EQ(g.game.num(1), 5);
    EXPECT_EQ(g.game.num(2), 6);
    EXPECT_EQ(g.game.str(2), "saved");
    EXPECT_EQ(e.vars.arrays[0].data[2], 77);
    EXPECT_EQ(e.gfx.sprites[10].tag, "red.bmp");
    EXPECT_EQ(e.gfx.sprites[10].x, 30);
    EXPECT_EQ(e.gfx.sprites[10].y, 40);
    EXPECT_TRUE(e.gfx.sprites[10].visible);
    EXPECT_TRUE(e.gfx.sprites[10].pic.loaded());
    EXPECT_EQ(e.gfx.sprites[11].pic.currentCell, 1);
    EXPECT_EQ(e.gfx.standing[0].tag, "red.bmp");
    EXPECT_TRUE(e.gfx.standing[0].pic.loaded());
    EXPECT_EQ(e.text.window.background, 0x102030);
    EXPECT_EQ(e.text.window.left, 20);
    EXPECT_EQ(e.text.window.bottom, 469);
    EXPECT_EQ(e.text.style.red, 255);
    EXPECT_EQ(e.text.style.green, 128);
    EXPECT_EQ(e.text.style.blue, 0);
    // The page was played again from its text: the statements before it on its line were not.
    EXPECT_NE(sjisToUtf8(e.text.page).find("こんにちは"), std::string::npos);
}

// The file's place: the line of the save point and the colons before it on that line.
TEST(SaveFiles, ThePlaceIsTheLineAndTheColonsBeforeTheText) {
    LoadedGame g(roundTrip);
    ASSERT_EQ(g.exit, "end") << g.game.fatalText();
    std::string file = readFile(g.game.dir + "/save1.dat");
    ASSERT_GE(file.size(), 8u);
    auto le = [&](size_t at) {
        return static_cast<int32_t>(static_cast<uint8_t>(file[at]) | static_cast<uint8_t>(file[at + 1]) << 8 |
                                    static_cast<uint8_t>(file[at + 2]) << 16 | static_cast<uint8_t>(file[at + 3]) << 24);
    };
    EXPECT_EQ(le(0), 1);                   // the format level
    EXPECT_EQ(le(file.size() - 8), 17);    // "mov %1,5:mov %2,6:こんにちは@" is the 18th line
    EXPECT_EQ(le(file.size() - 4), 2);     // behind two colons
}

// A file keeps its place as a line and a count of colons: in a script with a line added above the
// save point, the same file resumes one line earlier, behind as many colons.
TEST(SaveFiles, AnEditAboveThePlaceMovesItOneLineUp) {
    TestGame first({{"0.txt", std::string("*define\ngame\n*start\nmov %1,7\nmov %2,%2+1:あ@\nsavegame 1\nend\n")}});
    ASSERT_EQ(first.run("click\n"), "end") << first.fatalText();
    std::string save = readFile(first.dir + "/save1.dat");
    TestGame edited({{"0.txt",
                      "*define\ngame\n*start\nif %300==0 mov %300,1:loadgame 1\nmov %3,1:mov %4,1:い@\n"
                      "mov %2,%2+1:あ@\nend\n"},
                     {"save1.dat", save}});
    ASSERT_EQ(edited.run("click\nclick\nclick\n"), "end") << edited.fatalText();
    EXPECT_EQ(edited.num(1), 7);  // from the file
    EXPECT_EQ(edited.num(3), 0);  // before the colon: not run
    EXPECT_EQ(edited.num(4), 1);  // behind it: run
    EXPECT_EQ(edited.num(2), 2);  // the file's 1, and the line below once more
}

// Broken files end in the broken-save error (or load with what they hold), never anything worse.
struct BrokenCase {
    const char* name;
    std::function<std::string(const std::string&)> damage;
};
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenSave : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenSave, IsTheBrokenSaveError) {
    static const std::string good = [] {
        LoadedGame g(roundTrip);
        return readFile(g.game.dir + "/save1.dat");
    }();
    ASSERT_GT(good.size(), 100u);
    // The same declarations as the game that saved (they are not in the file), and lines enough.
    std::string script = "*define\ndim ?3[4]\ngame\n*start\nloadgame 1\nend\n";
    for (int i = 0; i < 20; ++i) script += ";\n";
    TestGame g({{"0.txt", script}, {"red.bmp", solidBmp(8, 8, 0xFF0000)}, {"two.bmp", solidBmp(16, 8, 0)},
                {"save1.dat", GetParam().damage(good)}});
    std::string exit = g.run("click\nclick\nclick\n");
    EXPECT_EQ(exit, "fatal");
    EXPECT_EQ(g.fatalCaption(), "エラー") << g.fatalText();
    EXPECT_NE(g.fatalText().find("セーブデータが壊れています。"), std::string::npos) << g.fatalText();
}

std::string withInt(std::string f, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) f[at + static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrokenSave,
    testing::Values(
        BrokenCase{"empty", [](const std::string&) { return std::string(); }},
        BrokenCase{"cut in the first rows", [](const std::string& f) { return f.substr(0, 30); }},
        BrokenCase{"cut in the sprites", [](const std::string& f) { return f.substr(0, 2000); }},
        BrokenCase{"cut in the middle", [](const std::string& f) { return f.substr(0, f.size() / 2); }},
        BrokenCase{"cut in the trailer", [](const std::string& f) { return f.substr(0, f.size() - 2); }},
        BrokenCase{"a line past the end", [](const std::string& f) { return withInt(f, f.size() - 8, 5000); }},
        BrokenCase{"a negative line", [](const std::string& f) { return withInt(f, f.size() - 8, -1); }},
        BrokenCase{"colons past the line", [](const std::string& f) { return withInt(f, f.size() - 4, 3); }},
        BrokenCase{"random bytes", [](const std::string&) {
                       std::mt19937 r(7);
                       std::string f(5000, '\0');
                       for (char& c : f) c = static_cast<char>(r() | 1);  // no NUL: the strings never end
                       return f;
                   }}),
    [](const auto& i) { return caseName(i.param.name); });

// A call stack deeper than the stack is broken too: the depth is checked before anything is read.
TEST(SaveFiles, ACallStackOfAbsurdDepthIsBroken) {
    TestGame g({{"0.txt", std::string("*define\ngame\n*start\nmov %300,1\nsavegame 1\nend\n")}});
    ASSERT_EQ(g.run(), "end");
    std::string f = readFile(g.dir + "/save1.dat");
    // The stack row follows the 200 local variables, each 4 bytes and an empty string.
    Serializer w;
    g.e().saves.loadedLevel = 1;
    int32_t depthAt = 0;
    for (int r = 1; r < static_cast<int>(SaveRow::CallStack); ++r)
        for (const Module* m : g.e().modules)
            if (m->serialize) m->serialize(g.e(), w, static_cast<SaveRow>(r));
    depthAt = static_cast<int32_t>(w.bytes().size());
    TestGame h({{"0.txt", "*define\ngame\n*start\nloadgame 1\nend\n"},
                {"save1.dat", withInt(f, static_cast<size_t>(depthAt), 0x7FFFFFFF)}});
    h.expectFatal("", "エラー", "セーブデータが壊れています。", "depth");
}

}  // namespace

namespace {

// The commands that ask about a slot, and the save point's switch.
TEST(SaveCommands, WhatAScriptMayAskAboutASlot) {
    ScriptRun r("savefileexist %1,3\nsavegame 3\nsavefileexist %2,3\n"
                "savegame2 4,\"第二章\"\ngetsavestr $1,4\ngetsavestr $2,3\ngetsavestr $3,9\n"
                "savetime 4,%10,%11,%12,%13\nsavetime 9,%20,%21,%22,%23\nmov %21,-1\n"
                "savetime2 4,%30,%31,%32,%33,%34");
    ASSERT_FALSE(r.fatal()) << r.game.fatalText();
    EXPECT_EQ(r.num(1), 0);
    EXPECT_EQ(r.num(2), 1);
    EXPECT_EQ(r.str(1), "第二章");
    EXPECT_EQ(r.str(2), "");
    EXPECT_EQ(r.str(3), "");
    EXPECT_GE(r.num(10), 1);  // the month the file was written
    EXPECT_LE(r.num(10), 12);
    EXPECT_GE(r.num(11), 1);
    EXPECT_EQ(r.num(20), 0) << "no file: the month is 0";
    EXPECT_EQ(r.num(30), r.num(10));
    EXPECT_GE(r.num(34), 100) << "years since 1900";
}

// A save that cannot be written sets the result register to 1 and the game goes on; the next one
// that can sets it to 0.
TEST(SaveCommands, ASaveThatCannotBeWrittenSetsTheResult) {
    ScriptRun r("savedir \"blocked\"\nsavegame 1\ngetret %1\nsavedir \"\"\nsavegame 1\ngetret %2\n"
                "savefileexist %3,1",
                "", "", {{"blocked", "a file where the folder should be"}});
    ASSERT_FALSE(r.fatal()) << r.game.fatalText();
    EXPECT_EQ(r.num(1), 1);
    EXPECT_EQ(r.num(2), 0);
    EXPECT_EQ(r.num(3), 1);
}

// savedir puts the files in a folder of the save folder, made when missing; a name that climbs out
// of the save folder is refused.
TEST(SaveCommands, SavedirStaysInsideTheSaveFolder) {
    ScriptRun r("savedir \"slots\"\nsavegame 2\nsavedir \"..\\\\out\"\nsavegame 3");
    ASSERT_FALSE(r.fatal()) << r.game.fatalText();
    EXPECT_FALSE(readFile(r.game.dir + "/slots/save2.dat").empty());
    EXPECT_FALSE(readFile(r.game.dir + "/slots/save3.dat").empty()) << "the refused folder is not taken";
}

// With saveoff, saving again stores the last save point before it: the loaded game resumes at the
// saveoff line and counts once more.
TEST(SaveCommands, SaveoffKeepsTheLastSavePoint) {
    TestGame g({{"0.txt", std::string("*define\ngame\n*start\nmov %1,1\nsaveoff\nadd %301,1\nmov %1,2\nあ@\n"
                                      "if %300==1 goto *loaded\nmov %300,1\nsavegame 1\nloadgame 1\n*loaded\nend\n")}});
    ASSERT_EQ(g.run("click\nclick\n"), "end") << g.fatalText();
    EXPECT_EQ(g.num(301), 2);
}

// errorsave: a fatal script error saves the last page start into slot 999 first.
TEST(SaveCommands, ErrorsaveSavesSlot999BeforeTheError) {
    ScriptRun r("errorsave\nmov %1,5\nnosuchcommand");
    ASSERT_TRUE(r.fatal());
    EXPECT_FALSE(readFile(r.game.dir + "/save999.dat").empty());
}

// The executor takes no save point before a command that only computes or jumps, since the next
// statement takes it again before anything reads it. The files saved are those of a run where every
// statement takes it (the decode cache off): after loops of such commands, by savegame from the page
// start, and by errorsave when one of them fails on its third pass.
TEST(SaveCommands, SavePointsLeftOutSaveTheSameFiles) {
    struct Case {
        const char* what;
        const char* body;
        const char* file;
    } cases[] = {
        {"savegame after a loop", "for %2=1 to 3\nadd %1,%2\nmov %3,%1\ngosub *s\nnext\nsavegame 1\nあ@\nend\n*s\ninc %4\nreturn\n",
         "save1.dat"},
        {"errorsave in a loop", "errorsave\ndim ?1[1]\nfor %2=0 to 2\nmov %3,%2+10\nmov ?1[%2],7\nnext\nend\n", "save999.dat"},
    };
    for (const Case& c : cases) {
        std::string saved[2];
        for (bool cacheOff : {false, true}) {
            TestGame g({{"0.txt", std::string("*define\ngame\n*start\n") + c.body}});
            g.e().decoded.disabled = cacheOff;
            g.run("click\n");
            saved[cacheOff] = readFile(g.dir + "/" + c.file);
        }
        EXPECT_FALSE(saved[0].empty()) << c.what;
        EXPECT_TRUE(saved[0] == saved[1]) << c.what;
    }
}

// loadgosub: the routine runs first, and its return continues the loaded game.
TEST(SaveCommands, LoadgosubRunsBeforeTheLoadedGame) {
    TestGame g({{"0.txt", std::string("*define\nloadgosub *after\ngame\n*start\nmov %1,1\nあ@\n"
                                      "if %300==1 goto *loaded\nmov %300,1\nmov %1,5\nsavegame 1\nloadgame 1\n*loaded\n"
                                      "end\n*after\nmov %2,%1+10\nreturn\n")}});
    ASSERT_EQ(g.run("click\nclick\n"), "end") << g.fatalText();
    EXPECT_EQ(g.num(2), 11);
    EXPECT_EQ(g.num(1), 1);
}

}  // namespace
