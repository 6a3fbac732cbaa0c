// The debug window's text, step mode, the trace file, the debug-mode title and variable editor,
// chkdbg and grptest, played headless.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/sjis.h"
#include "core/surface.h"
#include "debug/aids.h"
#include "graphics/decode/bmp.h"
#include "script/script_test_util.h"
#include "support/test_game.h"

namespace {

// The engine keeps the debug text in Shift-JIS; it is converted so the tests can compare it with
// UTF-8 literals.
std::string debugText(TestGame& g) { return sjisToUtf8(g.e().debug.text); }

// Defines the alias foo with the value 7 and the array ?3 for the alias and array cases.
const std::string arrays = "numalias foo,7\ndim ?3[2]\n";

// The statement under test is the last command before a click wait, so the window still shows it
// when the scripted input runs out.
struct AccessCase {
    const char* name;
    const char* statement;
    const char* shown;  // the window text after the statement
};

// Each expected text is a place line and the echoed statement, then one line per variable read
// with its value. "%%4" reads %4 (value 1) before %1 (value 5). The command case shows no read
// line.
const AccessCase accessCases[] = {
    {"command", "inc %1",
     "0.txt line:8 命令:inc\r\n> inc %1"},
    {"numeric", "mov %2,%1",
     "0.txt line:8 命令:mov\r\n> mov %2,%1\r\n数字変数%1へアクセス：値5"},
    {"numeric by number", "mov %2,%%4",
     "0.txt line:8 命令:mov\r\n> mov %2,%%4\r\n数字変数%4へアクセス：値1\r\n数字変数%1へアクセス：値5"},
    {"array", "mov %2,?3[1]",
     "0.txt line:8 命令:mov\r\n> mov %2,?3[1]\r\n配列変数?3へアクセス：値9"},
    {"alias", "mov %2,foo",
     "0.txt line:8 命令:mov\r\n> mov %2,foo\r\nエイリアスfooへアクセス：値7"},
    {"string", "mov $2,$1",
     "0.txt line:8 命令:mov\r\n> mov $2,$1\r\n文字列変数$1へアクセス：値\"あい\""},
    {"brackets", "mov %2,[2*3]",
     "0.txt line:8 命令:mov\r\n> mov %2,[2*3]\r\n[]内の式の値6"},
};

TEST(DebugWindow, ShowsEachCommandAndEachVariableRead) {
    for (const AccessCase& c : accessCases) {
        // Sets %1 to 5, %4 to 1, $1 to "あい" and ?3[1] to 9, opens the window, runs the statement,
        // and stops at the click wait where the input runs out.
        std::string body = std::string("mov %1,5:mov %4,1:mov $1,\"あい\":mov ?3[1],9\ncreatedebugwindow\n") + c.statement +
                           "\nあ@\n";
        ScriptRun r(body, arrays);
        EXPECT_EQ(r.exit, "input-exhausted") << c.name << ": " << r.game.fatalText();
        EXPECT_EQ(debugText(r.game), c.shown) << c.name;
        EXPECT_TRUE(r.game.e().debug.windowOpen) << c.name;
        // The platform shows the same bytes the engine holds.
        EXPECT_EQ(r.game.platform->debugText(), r.game.e().debug.text) << c.name;
    }
}

TEST(DebugWindow, ClosedWindowShowsNothingAndReadsStayCached) {
    ScriptRun r("mov %1,5\nmov %2,%1\nあ@\n");
    EXPECT_FALSE(r.game.e().debug.windowOpen);
    EXPECT_EQ(r.game.e().debug.text, "");
    EXPECT_FALSE(r.game.platform->debugWindowShown());
}

TEST(DebugWindow, TextIsCutWhenReadBackForExtending) {
    // 300 reads of %1 (20 bytes a line) would make 6000 bytes: the text stays near 1000.
    std::string sum = "mov %2,%1";
    for (int i = 0; i < 299; ++i) sum += "+%1";
    // %1 is never set, so the sum and %2 stay 0.
    ScriptRun r("createdebugwindow\n" + sum + "\nあ@\n");
    const std::string& t = r.game.e().debug.text;
    // The text stays between 960 and 1040 bytes, and its start, the place line, is kept.
    EXPECT_LE(t.size(), 1000u + 40u);
    EXPECT_GT(t.size(), 960u);
    std::string head = "0.txt line:5 " + sj("命令:") + "mov";
    EXPECT_EQ(t.compare(0, head.size(), head), 0);
    EXPECT_EQ(r.num(2), 0);
}

TEST(DebugWindow, StepModeWaitsForEachBox) {
    // Each command, createdebugwindow included, waits for the box once the step box is ticked.
    std::string body = "createdebugwindow\nmov %1,1\nmov %1,2\nmov %1,3\n";
    // Two answered boxes let two commands through. The third mov waits for a box no input answers,
    // so %1 is left at 2.
    ScriptRun two(body, "", "step on\nanswer ok\nanswer ok\n");
    EXPECT_EQ(two.exit, "input-exhausted");
    EXPECT_EQ(two.num(1), 2);
    ASSERT_EQ(two.game.e().messages.size(), 2u);
    EXPECT_EQ(sjisToUtf8(two.game.e().messages[0].caption), "ステップ実行");
    EXPECT_EQ(sjisToUtf8(two.game.e().messages[0].text), "ステップ実行中");

    // Clearing the box lets the script run freely again.
    ScriptRun freed(body, "", "step on\nanswer ok\nanswer ok\nstep off\n");
    // After "step off" the script runs to its end, %1 reaches 3, and no third box is shown.
    EXPECT_EQ(freed.exit, "end");
    EXPECT_EQ(freed.num(1), 3);
    EXPECT_EQ(freed.game.e().messages.size(), 2u);

    // Without the window, a ticked box changes nothing.
    ScriptRun closed("mov %1,1\nmov %1,2\n", "", "step on\n");
    EXPECT_EQ(closed.exit, "end");
    EXPECT_TRUE(closed.game.e().messages.empty());
}

TEST(DebugWindow, TraceFileGrowsPerCommandAndPerRead) {
    // Tracing covers the commands after "debuglog 1", through "debuglog 0" itself; the read made
    // by the last mov is not written.
    ScriptRun r("createdebugwindow\nmov %1,5\ndebuglog 1\nmov %2,%1\ninc %2\ndebuglog 0\nmov %3,%1\n");
    EXPECT_EQ(r.exit, "end");
    std::string expected = "0.txt line:7 命令:mov\r\n> mov %2,%1\r\n"
                           "数字変数%1へアクセス：値5\r\n"
                           "0.txt line:8 命令:inc\r\n> inc %2\r\n"
                           "0.txt line:9 命令:debuglog\r\n> debuglog 0\r\n";
    EXPECT_EQ(sjisToUtf8(readFile(r.game.dir + "/debuglog.txt")), expected);

    // Appended to what an earlier run left.
    ScriptRun again("createdebugwindow\ndebuglog 1\ninc %2\n", "", "", {{"debuglog.txt", "before\r\n"}});
    EXPECT_EQ(sjisToUtf8(readFile(again.game.dir + "/debuglog.txt")),
              "before\r\n0.txt line:6 命令:inc\r\n> inc %2\r\n0.txt line:8 命令:end\r\n> end\r\n");

    // With the window closed nothing is written.
    ScriptRun closed("debuglog 1\nmov %2,%1\ninc %2\n");
    // Without the window, "debuglog 1" creates no file.
    EXPECT_FALSE(std::ifstream(closed.game.dir + "/debuglog.txt").good());
}

TEST(DebugWindow, KeyDOpensItForTextScripts) {
    // The key does not end the click wait: the runs end at their time limit.
    TestGame t({{"0.txt", gameScript("あ@\n")}});
    t.run("key d\n", 2000);
    EXPECT_TRUE(t.e().debug.windowOpen);

    // The packed script: the key does nothing.
    std::string packed = utf8ToSjis(gameScript("あ@\n"));
    // Each byte is XORed with the same value to make the packed script the engine reads from
    // velmsrc.dat.
    for (char& c : packed) c = static_cast<char>(static_cast<unsigned char>(c) ^ 0xB6);
    TestGame g({{"velmsrc.dat", packed}});
    g.run("key d\n", 2000);
    EXPECT_FALSE(g.e().debug.windowOpen);
}

TEST(DebugWindow, CreatingTwiceKeepsOneWindowAndItsText) {
    ScriptRun r("createdebugwindow\nmov %2,%1\ncreatedebugwindow\nあ@\n");
    EXPECT_TRUE(r.game.platform->debugWindowShown());
    // The text holds only the latest command: the earlier mov's lines are gone, and one window
    // remains.
    EXPECT_EQ(debugText(r.game), "0.txt line:6 命令:createdebugwindow\r\n> createdebugwindow");
}

TEST(DebugMode, TitleShowsThePlaceOfTheText) {
    // The presence of this file in the game folder turns on debug mode; the title then shows the
    // place of the shown text instead of the caption.
    ScriptRun debug("mov %1,1\nあ@\n", "", "", {{"gthrq.994", ""}});
    EXPECT_EQ(debug.game.platform->title(), "(DebugMode) 0.txt line:5");
    ScriptRun plain("caption \"題\"\nあ@\n");
    EXPECT_EQ(sjisToUtf8(plain.game.platform->title()), "題");
}

TEST(DebugMode, VersionItemSetsAVariable) {
    ScriptRun debug("あ@\nあ@\n", "", "menu 40005\ntext 12\ntext -34\nclick\n", {{"gthrq.994", ""}});
    // The two typed lines give a variable number and a value, so %12 becomes -34.
    EXPECT_EQ(debug.num(12), -34);
    // A mistyped number or value changes nothing.
    for (const char* typed : {"text x1\ntext 5", "text 1\ntext 5x", "text 4096\ntext 5", "text 1\ntext 9999999999"}) {
        ScriptRun wrong("あ@\nあ@\n", "", std::string("menu 40005\n") + typed + "\nclick\n", {{"gthrq.994", ""}});
        for (int v : {0, 1}) EXPECT_EQ(wrong.num(v), 0) << typed;
    }
    // Without the marker file the same menu item shows the version box instead.
    ScriptRun plain("あ@\nあ@\n", "", "menu 40005\nanswer ok\nclick\n");
    EXPECT_EQ(plain.num(12), 0);
    ASSERT_FALSE(plain.game.e().messages.empty());
    EXPECT_EQ(sjisToUtf8(plain.game.e().messages[0].caption), "バージョン情報");
}

TEST(Chkdbg, TellsWhetherTheMarkerFileExists) {
    // The marker file makes chkdbg store 1; without it 0 is stored. A string variable as the
    // argument is a syntax error.
    ScriptRun marked("mov %1,5\nchkdbg %1\n", "", "", {{"40396152", ""}});
    EXPECT_EQ(marked.num(1), 1);
    ScriptRun unmarked("mov %1,5\nchkdbg %1\n");
    EXPECT_EQ(unmarked.num(1), 0);
    ScriptRun wrong("chkdbg $1\n");
    EXPECT_EQ(wrong.exit, "fatal");
    EXPECT_EQ(wrong.game.fatalCaption(), "構文エラー");
    EXPECT_NE(wrong.game.fatalText().find("chkdbgの第一引数は数字変数です。"), std::string::npos);
}

// A 3 × 2 picture. Rows in memory, bottom first: (10,20,30) (10,20,30) (0,0,0) | (255,0,0) (0,255,0) (0,0,255).
Surface handmadePicture() {
    Surface s;
    s.create(3, 2);
    const uint8_t bottom[9] = {10, 20, 30, 10, 20, 30, 0, 0, 0};
    const uint8_t top[9] = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    std::copy(bottom, bottom + 9, s.row(1));
    std::copy(top, top + 9, s.row(0));
    return s;
}

TEST(Grptest, CountsTheDifferencesOfEachColour) {
    // Blue bytes: 10 10 0 255 0 0 -> +10 0 -10 +255 -255 0; green: 20 20 0 0 255 0 -> +20 0 -20 0 +255 -255;
    // red: 30 30 0 0 0 255 -> +30 0 -30 0 0 +255.
    DifferenceHistogram h = differenceHistogram(handmadePicture());
    // Differences run from -255 to 255 and are stored at d + 255, indexes 0 to 510.
    auto count = [&](int d) { return h[static_cast<size_t>(d + 255)]; };
    // Zeros: 2 from blue, 2 from green, 3 from red. 255 occurs once in each colour, and -255 once
    // each in blue and green.
    EXPECT_EQ(count(0), 7u);
    EXPECT_EQ(count(255), 3u);
    EXPECT_EQ(count(-255), 2u);
    EXPECT_EQ(count(10), 1u);
    EXPECT_EQ(count(-30), 1u);

    std::vector<uint8_t> bmp = encodeBmp(handmadePicture());
    // The handmade picture is encoded as a bitmap and placed in the game folder as p.bmp.
    ScriptRun r("grptest \"p.bmp\"\n", "", "", {{"p.bmp", std::string(bmp.begin(), bmp.end())}});
    EXPECT_EQ(r.exit, "end") << r.game.fatalText();
    // out.txt lists only the differences that occur, in ascending order, each with its count.
    EXPECT_EQ(sjisToUtf8(readFile(r.game.dir + "/out.txt")),
              "\"p.bmp\" 解析結果\r\n-255 = 2\r\n-30 = 1\r\n-20 = 1\r\n-10 = 1\r\n0 = 7\r\n10 = 1\r\n20 = 1\r\n"
              "30 = 1\r\n255 = 3\r\n");
    // Shown at the top left of the window.
    const Surface& shown = r.game.e().screen.windowPicture;
    EXPECT_EQ(shown.at(2, 0)[2], 255);
    EXPECT_EQ(shown.at(0, 1)[0], 10);
}

TEST(Grptest, AMissingPictureWritesNothing) {
    // A missing picture is not fatal: the script reaches end and no out.txt is written.
    ScriptRun r("grptest \"none.bmp\"\n");
    EXPECT_EQ(r.exit, "end");
    EXPECT_FALSE(std::ifstream(r.game.dir + "/out.txt").good());
}

}  // namespace
