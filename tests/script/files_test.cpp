// File commands: existence and reading, creating and removing inside the allowed folders only, INI
// and registry-export values, the CSV channel; message boxes and the guarded program launchers.
#include <gtest/gtest.h>

#include <ostream>

#include <fstream>
#include <sstream>

#include "core/sjis.h"
#include "script_test_util.h"
#include "shell/shell.h"
#include "support/case_name.h"
#include "platform/system_files.h"
#include "support/test_game.h"

namespace {

// Opening the path for reading is the whole test, so a file that exists but cannot be opened also
// counts as absent.
bool exists(const std::string& path) { return std::ifstream(path).good(); }

TEST(Files, ExistAndRead) {
    // The script asks for "DATA\Note.TXT" while the file is stored as data/note.txt, so a 1 in %1
    // shows that fileexist accepts a backslash and other letter case; readfile on a missing file
    // must leave $2 empty without a fatal error.
    ScriptRun r("fileexist %1,\"DATA\\Note.TXT\":fileexist %2,\"none.txt\"\nreadfile $1,\"data/note.txt\":readfile $2,\"none.txt\"",
                "", "", {{"data/note.txt", "abc\ndef"}});
    ASSERT_FALSE(r.fatal()) << r.game.fatalText();
    EXPECT_EQ(r.num(1), 1);
    EXPECT_EQ(r.num(2), 0);
    EXPECT_EQ(r.str(1), "abc\ndef");
    EXPECT_EQ(r.str(2), "");
}

TEST(Files, CreateAndRemoveInsideTheGameFolder) {
    ScriptRun r("filecreate \"made.dat\":fileexist %1,\"made.dat\"\nfileremove \"old.dat\":fileexist %2,\"old.dat\"",
                "", "", {{"old.dat", "x"}});
    EXPECT_EQ(r.num(1), 1);
    EXPECT_EQ(r.num(2), 0);
    // The relative name is checked on disk under r.game.dir, so filecreate resolves it against the
    // game folder.
    EXPECT_TRUE(exists(r.game.dir + "/made.dat"));
}

TEST(Files, PathsOutsideTheAllowedFoldersAreRefused) {
    std::string outside = makeTempFolder();
    writeFile(outside + "/keep.txt", "x");
    // Five refused commands: a parent-folder escape, absolute create and remove in a temporary
    // folder outside the game, a relative parent remove, and a csv file under /tmp; none may stop
    // the script, which the final mov proves.
    ScriptRun r("filecreate \"..\\evil.dat\"\nfilecreate \"" + outside + "/new.dat\"\nfileremove \"" + outside +
                "/keep.txt\"\nfileremove \"../keep.txt\"\ncsvopen \"/tmp/velmora-refused.csv\",\"w\":csvwrite 1:csvclose\nmov %1,1");
    EXPECT_EQ(r.num(1), 1) << "the script goes on";
    EXPECT_FALSE(exists(outside + "/new.dat"));
    // The refused fileremove must leave the outside file in place.
    EXPECT_TRUE(exists(outside + "/keep.txt"));
    EXPECT_FALSE(exists("/tmp/velmora-refused.csv"));
    removeTree(outside);
}

TEST(Files, AbsolutePathsInsideTheSaveFolderAreWrittenThere) {
    std::string save = makeTempFolder();
    writeFile(save + "/old.dat", "x");
    // An absolute path is accepted here because the test names the same folder both as
    // options.saveDir and as the save files' root before running.
    TestGame g({{"0.txt", gameScript("filecreate \"" + save + "/made.dat\"\nfileremove \"" + save + "/old.dat\"\n"
                                     "csvopen \"" + save + "/rec.csv\",\"w\"\ncsvwrite 1\ncsvclose")}});
    g.e().options.saveDir = save;
    g.e().saveFiles.setRoot(save);
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    EXPECT_TRUE(exists(save + "/made.dat"));
    EXPECT_FALSE(exists(save + "/old.dat"));
    EXPECT_EQ(readFile(save + "/rec.csv"), "1");
    // The csv file must land only in the save folder, not also under the game folder.
    EXPECT_FALSE(exists(g.dir + "/rec.csv"));
    removeTree(save);
}

TEST(Files, IniValues) {
    // Section and key lookups ignore case ("screen", "title"), blanks around key and value are
    // dropped (" Mode = window " gives "window"), quotes round a value are removed, and Mode under
    // [Sound] is not taken since the lookup stays inside [Screen].
    ScriptRun r("getini $1,\"setup.ini\",\"Screen\",\"Mode\":getini $2,\"setup.ini\",\"screen\",\"title\"\n"
                "getini $3,\"setup.ini\",\"Screen\",\"none\":getini $4,\"none.ini\",\"a\",\"b\"",
                "", "", {{"setup.ini", "; settings\r\n[Sound]\r\nMode=loud\r\n[Screen]\r\n Mode = window \r\nTitle=\"My Game\"\r\n"}});
    EXPECT_EQ(r.str(1), "window");
    EXPECT_EQ(r.str(2), "My Game");
    // A missing key and a missing file both give an empty string.
    EXPECT_EQ(r.str(3), "");
    EXPECT_EQ(r.str(4), "");
}

TEST(Files, RegistryExportValues) {
    // The export is built as UTF-16LE: the FF FE byte order mark, then each ASCII byte followed by
    // a zero byte.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Maker\\Game]\r\n"
                              "\"Path\"=\"C:\\\\Games\\\\x\"\r\n\"Count\"=dword:00000003\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    ScriptRun r("getreg $1,\"software\\maker\\game\",\"path\":getreg $2,\"Software\\Maker\\Game\",\"Count\"\n"
                "getreg $3,\"Software\\Other\",\"Path\"",
                "", "", {{"game.reg", utf16}});
    ASSERT_FALSE(r.fatal()) << r.game.fatalText();
    // The key path matches without regard to case, and each doubled backslash in the stored string
    // becomes one.
    EXPECT_EQ(r.str(1), "C:\\Games\\x");
    // The dword value and the unknown key both read as empty strings through getreg.
    EXPECT_EQ(r.str(2), "");
    EXPECT_EQ(r.str(3), "");
}

// mode is appended to the "w" and "r" of csvopen; scrambled says whether the file on disk is
// expected with its bytes altered.
struct CsvCase {
    const char* mode;
    bool scrambled;
};
void PrintTo(const CsvCase& c, std::ostream* os) { *os << c.mode; }

class Csv : public testing::TestWithParam<CsvCase> {};

TEST_P(Csv, WritesAndReadsBack) {
    std::string m = GetParam().mode;
    // %5 is never set, so %5+1 writes 1; the aliases name and num write "ab" and 7.
    ScriptRun r("csvopen \"save.csv\",\"w" + m + "\"\ncsvwrite 1,\"日本\",%5+1,name,num\ncsvwrite -2,\"x\"\ncsvclose\n"
                "csvopen \"save.csv\",\"r" + m + "\"\ncsvread %1,$1,%2,$2,%3\ncsveof %10\ncsvread %4,$3\ncsveof %11\ncsvclose",
                "numalias num,7\nstralias name,\"ab\"\n");
    ASSERT_FALSE(r.fatal()) << r.game.fatalText();
    // Fields are joined by commas and records by CRLF, with no line end after the last record; the
    // text is stored in Shift JIS.
    std::string plain = "1,日本,1,ab,7\r\n-2,x";
    std::string bytes = readFile(r.game.dir + "/save.csv");
    std::string expected = utf8ToSjis(plain);
    if (GetParam().scrambled)
        for (char& b : expected) b = static_cast<char>(b ^ 0xB6);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(r.num(1), 1);
    EXPECT_EQ(r.str(1), "日本");
    EXPECT_EQ(r.num(2), 1);
    EXPECT_EQ(r.str(2), "ab");
    EXPECT_EQ(r.num(3), 7) << "CR skipped";
    // After the first record csveof gives 0; the second read reaches the end of the file and gives
    // 1.
    EXPECT_EQ(r.num(10), 0);
    EXPECT_EQ(r.num(4), -2);
    EXPECT_EQ(r.str(3), "x");
    EXPECT_EQ(r.num(11), 1) << "the last read met the end of the file";
}

INSTANTIATE_TEST_SUITE_P(Modes, Csv, testing::Values(CsvCase{"", false}, CsvCase{"c", true}),
                         [](const auto& i) { return std::string(i.param.scrambled ? "Scrambled" : "Plain"); });

struct CsvFault {
    const char* body;
    const char* message;
};
void PrintTo(const CsvFault& c, std::ostream* os) { *os << c.body; }

class CsvError : public testing::TestWithParam<CsvFault> {};

TEST_P(CsvError, IsFatal) {
    // Each body must end fatally with its message somewhere in the fatal text: use without an open
    // file, an unreadable or unknown mode, a second open, an array as csvwrite field, a literal as
    // csvread target.
    ScriptRun r(GetParam().body);
    ASSERT_TRUE(r.fatal());
    EXPECT_NE(r.game.fatalText().find(GetParam().message), std::string::npos) << r.game.fatalText();
}

INSTANTIATE_TEST_SUITE_P(
    Table, CsvError,
    testing::Values(CsvFault{"csvread %1", "csvファイルを開いていません。"},
                    CsvFault{"csvwrite 1", "csvファイルを開いていません。"},
                    CsvFault{"csvopen \"none.csv\",\"r\"", "csvファイルが開けません。"},
                    CsvFault{"csvopen \"a.csv\",\"x\"", "csvファイルが開けません。"},
                    CsvFault{"csvopen \"a.csv\",\"w\":csvopen \"b.csv\",\"w\"", "CSVファイルを二つ同時に開こうとしました。"},
                    CsvFault{"csvopen \"a.csv\",\"w\":csvwrite ?1", "csvwriteの指定が間違っています。"},
                    CsvFault{"csvopen \"a.csv\",\"w\":csvclose:csvopen \"a.csv\",\"r\":csvread 5", "csvreadの指定が間違っています。"}),
    [](const auto& i) { return caseName(i.param.body); });

TEST(MessageBoxes, AnswersComeFromTheInput) {
    // Each "answer" input line is consumed by one box in order, mesbox taking "ok"; yesnobox gives
    // 1 for yes and 0 for no, okcancelbox 1 for ok and 0 for cancel.
    ScriptRun r("mesbox \"本文\",\"題\"\nyesnobox %1,\"続けますか\",\"確認\"\nyesnobox %2,\"a\",\"b\"\nokcancelbox %3,\"c\",\"d\"\n"
                "okcancelbox %4,\"e\",\"f\"",
                "", "answer ok\nanswer no\nanswer yes\nanswer ok\nanswer cancel\n");
    // All five boxes are recorded, their captions and texts held in Shift JIS and decoded here for
    // comparison.
    ASSERT_EQ(r.game.e().messages.size(), 5u);
    EXPECT_EQ(sjisToUtf8(r.game.e().messages[0].caption), "題");
    EXPECT_EQ(sjisToUtf8(r.game.e().messages[1].text), "続けますか");
    EXPECT_EQ(r.num(1), 0);
    EXPECT_EQ(r.num(2), 1);
    EXPECT_EQ(r.num(3), 1);
    EXPECT_EQ(r.num(4), 0);
}

TEST(Launchers, DoNothingWithoutPermission) {
    // allowExec is not set, so neither launcher starts anything, and the script still reaches mov
    // %1,1.
    ScriptRun r("winexec \"touch started.txt\",1\nshell \"http://example.invalid/\"\nmov %1,1");
    EXPECT_EQ(r.num(1), 1);
    EXPECT_FALSE(exists(r.game.dir + "/started.txt"));
}

TEST(Launchers, WinexecRunsInTheGameFolderWhenAllowed) {
    // The redirect writes started.txt relative to the working folder, and fileexist finds it
    // relative to the game folder, so %1 is 1 only when both are the same.
    TestGame g({{"0.txt", gameScript("winexec \"echo ran > started.txt\",1\nfileexist %1,\"started.txt\"")}});
    g.e().options.allowExec = true;
    g.run();
    EXPECT_EQ(g.num(1), 1);
}

TEST(Testfunc, EndsTheGameWithItsBox) {
    ScriptRun r("testfunc");
    ASSERT_TRUE(r.fatal());
    // testfunc shows its box as a fatal error whose caption is "0 0".
    EXPECT_EQ(r.game.fatalCaption(), "0 0");
}

}  // namespace
