// velmora-check on handmade game folders: one planted mistake of each kind found at its file and
// line, the demo game clean, broken scripts reported without a crash.
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

#include "archive/archive_fixtures.h"
#include "core/sjis.h"
#include "debug/script_check.h"
#include "platform/headless/headless.h"
#include "script/dispatch.h"
#include "platform/system_files.h"
#include "shell/shell.h"
#include "support/test_game.h"

namespace {

// A game folder in a temporary folder; ".txt" files are written in Shift-JIS.
using Files = std::map<std::string, std::string>;
// Writes the files into a new temporary folder and removes the folder on destruction. Copying is
// deleted, so no two objects remove the same folder.
struct Folder {
    std::string dir = makeTempFolder();
    explicit Folder(const Files& files) {
        for (const auto& [name, content] : files) {
            // Only names longer than ".txt" itself are treated as text.
            bool text = name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0;
            writeFile(dir + "/" + name, text ? utf8ToSjis(content) : content);
        }
    }
    Folder(const Folder&) = delete;
    ~Folder() { removeTree(dir); }
};

// A fresh headless engine rooted at the folder for each check, so no state passes from one game to
// another.
CheckReport check(const std::string& dir) {
    HeadlessPlatform p;
    Engine e(p);
    initEngine(e);
    e.options.gameDir = dir;
    e.files.setRoot(dir);
    return checkGame(e);
}

// The report's lines, UTF-8.
std::vector<std::string> lines(const CheckReport& r) {
    std::vector<std::string> out;
    for (const CheckFinding& f : r.findings) out.push_back(formatFinding(f));
    return out;
}

const char* plantedScript =
    ";mode800,value300\n"                         // 1
    "*define\n"                                    // 2
    "numalias foo,3\n"                             // 3
    "kpa\n"                                        // 4
    "defsub mycmd\n"                               // 5
    "defsub nosub\n"                               // 6
    "こんにちは\n"                                 // 7
    "game\n"                                       // 8
    "*start\n"                                     // 9
    "goto *nowhere\n"                              // 10
    "gosub *sub:mov %1,foo\n"                      // 11
    "bg \"missing.bmp\",1\n"                       // 12
    "bg \"here.bmp\",1\n"                          // 13
    "select \"a\",*here,\"b\",*absent\n"           // 14
    "frobnicate 1\n"                               // 15
    "trap *gone\n"                                 // 16
    "textgosub *tg\n"                              // 17
    "if %1==1 && lchk *lost goto *nope\n"          // 18
    "lsp 1,\":a;sprite.bmp\",0,0\n"                // 19
    "lsp 2,\"<b128>:a;nosprite.bmp\",0,0\n"        // 20
    "mycmd 1\n"                                    // 21
    "mov %2,%1+\n"                                 // 22
    "あいうえお\n"                                 // 23
    "end\n"                                        // 24
    "*sub\n"                                       // 25
    "return\n"                                     // 26
    "*here\n"                                      // 27
    "*mycmd\n"                                     // 28
    "return\n"                                     // 29
    "*Here\n";                                     // 30

struct Expected {
    const char* place;
    const char* words;  // in the message
};

// The two line-1 findings are notes, not problems.
const Expected plantedFindings[] = {
    {"0.txt:1:", "note: the first line sets the screen to 800x600"},
    {"0.txt:1:", "note: the first line makes variables from 300 on global"},
    {"0.txt:6:", "defsub: the user command nosub has no label *nosub"},
    {"0.txt:7:", "text in the definition section"},
    {"0.txt:10:", "goto: the label *nowhere does not exist"},
    {"0.txt:12:", "bg: the picture \"missing.bmp\" is neither a file of the game nor in its archives"},
    {"0.txt:14:", "select: the label *absent does not exist"},
    {"0.txt:15:", "unknown command \"frobnicate\""},
    {"0.txt:16:", "trap: the label *gone does not exist"},
    {"0.txt:17:", "textgosub: the label *tg does not exist"},
    {"0.txt:18:", "lchk: the label *lost does not exist"},
    {"0.txt:18:", "goto: the label *nope does not exist"},
    {"0.txt:20:", "lsp: the picture \"nosprite.bmp\""},
    {"0.txt:22:", "数字がくるべきところに数字がありません"},
    {"0.txt:30:", "the label *here is defined again (first in 0.txt line 27)"},
};

TEST(ScriptCheck, FindsEachPlantedMistakeAtItsLine) {
    std::string archive = makeArchive({{"sprite.bmp", "BM"}});
    Folder game(Files{{"0.txt", plantedScript}, {"here.bmp", "BM"}, {"arc.kpa", archive}});
    CheckReport r = check(game.dir);
    std::vector<std::string> got = lines(r);
    for (const Expected& x : plantedFindings) {
        bool found = false;
        for (const std::string& l : got)
            if (l.rfind(x.place, 0) == 0 && l.find(x.words) != std::string::npos) found = true;
        EXPECT_TRUE(found) << x.place << " " << x.words;
    }
    // Of the 15 expected findings, two are notes, so exactly 13 problems, and nothing unplanted is
    // counted.
    EXPECT_EQ(r.problems(), static_cast<int>(std::size(plantedFindings)) - 2) << ::testing::PrintToString(got);
    // *define, *start, *sub, *here and *mycmd make 5; *Here is reported as a second *here.
    EXPECT_EQ(r.labels, 5);
}

TEST(ScriptCheck, FindsAMistakeAgainWhereverItsLineRepeats) {
    Folder game(Files{{"0.txt", "*define\ngame\n*start\ngoto *x\ngoto *ok\ngoto *x\ngoto *ok\n*ok\nend\n"}});
    std::vector<std::string> got = lines(check(game.dir));
    EXPECT_EQ(got, (std::vector<std::string>{"0.txt:4: goto: the label *x does not exist",
                                             "0.txt:6: goto: the label *x does not exist"}));
}

TEST(ScriptCheck, NamesTheFamilyOfACommandNotBuiltYet) {
    // A catalogued command whose family is missing from this build: the family is named.
    HeadlessPlatform p;
    Engine probe(p);
    initEngine(probe);
    std::string missing;
    for (const char* name : {"savegame", "rmenu", "lookbackon", "kidokumode", "exec_dll", "setlayer", "mpegplay"})
        if (!probe.commands.find(name) && catalogueFamily(name)) {
            missing = name;
            break;
        }
    if (missing.empty()) GTEST_SKIP() << "every family is built";
    Folder game(Files{{"0.txt", "*define\ngame\n*start\n" + missing + " 1\nend\n"}});
    CheckReport r = check(game.dir);
    ASSERT_GE(r.problems(), 1) << ::testing::PrintToString(lines(r));
    std::string expected = "0.txt:4: the command \"" + missing + "\" (" + catalogueFamily(missing) + ") is not built";
    // That command's finding is expected first, with its family named.
    EXPECT_EQ(formatFinding(r.findings[0]).rfind(expected, 0), 0u) << formatFinding(r.findings[0]);
}

TEST(ScriptCheck, PlacesFindingsInLaterFilesAndThePackedScript) {
    // The goto leads the check into 1.txt, and the finding is placed in that file at its own line.
    Folder text(Files{{"0.txt", "*define\ngame\n*start\ngoto *a\n"}, {"1.txt", "*a\nbadcmd\nend\n"}});
    std::vector<std::string> got = lines(check(text.dir));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "1.txt:2: unknown command \"badcmd\"");

    std::string packed = "*define\ngame\n*start\n\nbadcmd\nend\n";
    for (char& c : packed) c = static_cast<char>(static_cast<unsigned char>(c) ^ 0xB6);
    Folder pack(Files{{"velmsrc.dat", packed}});
    got = lines(check(pack.dir));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "velmsrc.dat:5: unknown command \"badcmd\"");
}

TEST(ScriptCheck, TheDemoIsClean) {
    CheckReport r = check(VELMORA_DEMO_DIR);
    EXPECT_EQ(r.problems(), 0) << ::testing::PrintToString(lines(r));
    // The demo uses more than 20 commands, so it is a real test of the checker.
    EXPECT_GT(r.commands, 20);
}

TEST(ScriptCheck, BrokenScriptsNeverCrashIt) {
    const char* broken[] = {
        "",
        "*",
        "*define\n\"unterminated\n",
        "*define\nmov %99999999999999999999,1\n",
        "*define\nbg \"x.bmp\n",
        "*define\nif\n",
        "*define\nif %1\n",
        "*define\nselect \"a\",\n",
        "*define\nmov ?1[",
        "*define\nnumalias a,1\nnumalias a,2\n",
        "*define\ndim ?1[2]\nmov %1,?1[5]\nmov %1,?1[%2]\n",
        "*define\nmov %1,(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((\n",
        "\x82",
        "_\n:\n~\n;\n",
    };
    // The only requirement is that checkGame returns for each script; any number of problems is
    // accepted.
    for (const char* script : broken) {
        Folder game(Files{{"0.txt", script}});
        CheckReport r = check(game.dir);
        EXPECT_GE(r.problems(), 0) << script;
    }
}

TEST(ScriptCheck, TheToolPrintsFindingsAndExitsWithTheirStatus) {
    Folder bad(Files{{"0.txt", "*define\ngame\n*start\ngoto *x\n"}});
    std::string command = std::string(VELMORA_CHECK_TOOL) + " " + bad.dir;
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
    int status = pclose(out);
    // Findings give exit status 1. The report begins with the finding and counts "1 problem".
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(text.rfind("0.txt:4: goto: the label *x does not exist\n", 0), 0u) << text;
    EXPECT_NE(text.find("1 problem"), std::string::npos) << text;

    std::string clean = std::string(VELMORA_CHECK_TOOL) + " " + VELMORA_DEMO_DIR + " > /dev/null";
    // The clean demo gives status 0, and a folder that does not exist gives status 2.
    EXPECT_EQ(WEXITSTATUS(std::system(clean.c_str())), 0);
    std::string missing = std::string(VELMORA_CHECK_TOOL) + " /nonexistent/folder 2> /dev/null";
    EXPECT_EQ(WEXITSTATUS(std::system(missing.c_str())), 2);
}

}  // namespace
