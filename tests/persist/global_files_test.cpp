// The files every save slot shares: global variables, the file and label logs and the player's
// settings survive a second run of the game; their byte layouts; config.txt's one switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/sjis.h"
#include "graphics/pictures.h"
#include "persist/persist.h"
#include "shell/shell.h"
#include "support/case_name.h"
#include "support/test_game.h"

namespace {

// Plays a game to its end and shuts it down as the program does (the files are written then);
// returns the files it left, by name.
std::map<std::string, std::string> playAndCollect(const std::map<std::string, std::string>& files,
                                                  const std::string& input, const std::vector<std::string>& wanted,
                                                  std::string* exit = nullptr) {
    TestGame g(files);
    std::string why = g.run(input);
    if (exit) *exit = why;
    shutdownEngine(g.e());
    std::map<std::string, std::string> left;
    for (const std::string& name : wanted) {
        std::ifstream f(g.dir + "/" + name, std::ios::binary);
        if (f) left[name] = std::string(std::istreambuf_iterator<char>(f), {});
    }
    return left;
}

TEST(GlobalFiles, GlobalVariablesHoldOneRecordPerVariableFromTheBorder) {
    auto left = playAndCollect({{"0.txt", std::string("*define\nglobalon\ngame\n*start\nmov %200,1\nmov $200,\"ab\"\nend\n")}},
                               "", {"gloval.sav"});
    ASSERT_EQ(left.count("gloval.sav"), 1u);
    const std::string& f = left["gloval.sav"];
    EXPECT_EQ(f.substr(0, 7), std::string("\x01\x00\x00\x00\x61\x62\x00", 7));
    EXPECT_EQ(f.size(), 7u + (3896u - 1u) * 5u);  // 3896 records, every other one 0 and ""
}

TEST(GlobalFiles, WithoutGlobalonNothingIsWrittenButTheFileIsStillRead) {
    std::string saved("\x07\x00\x00\x00x\x00", 6);
    auto left = playAndCollect({{"0.txt", std::string("*define\ngame\n*start\nmov %1,%200\nmov %201,5\nend\n")},
                                {"gloval.sav", saved}},
                               "", {"gloval.sav"});
    EXPECT_EQ(left["gloval.sav"], saved) << "not written without globalon";
    TestGame g({{"0.txt", std::string("*define\ngame\n*start\nmov %1,%200\nmov $1,$200\nend\n")}, {"gloval.sav", saved}});
    ASSERT_EQ(g.run(), "end");
    EXPECT_EQ(g.num(1), 7);
    EXPECT_EQ(g.str(1), "x");
}

// The logs: a count line, then each entry upper case, `\` separated, masked and quoted.
TEST(GlobalFiles, AFileLogWithOneEntry) {
    auto left = playAndCollect({{"0.txt", std::string("*define\nfilelog\ngame\n*start\nbg \"bg.bmp\",1\nbg \"BG.BMP\",1\nend\n")},
                                {"bg.bmp", solidBmp(4, 4, 0x0000FF)}},
                               "", {"Velmflog.dat"});
    std::string entry = "\"";
    for (char c : std::string("BG.BMP")) entry += static_cast<char>(static_cast<uint8_t>(c) ^ 0xB6);
    entry += "\"";
    const std::string& log = left["Velmflog.dat"];
    // The count line, then that many quoted entries (the click cursors' pictures are there too).
    size_t lf = log.find('\n');
    ASSERT_NE(lf, std::string::npos);
    size_t quotes = static_cast<size_t>(std::count(log.begin() + static_cast<long>(lf), log.end(), '"'));
    EXPECT_EQ(std::to_string(quotes / 2), log.substr(0, lf));
    size_t at = log.find(entry);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(log.find(entry, at + 1), std::string::npos) << "recorded once";
}

// A scenario played twice: what the first run left (global variables, both logs, the settings)
// is there in the second.
TEST(GlobalFiles, ASecondRunFindsWhatTheFirstLeft) {
    const std::string script =
        "*define\nglobalon\nfilelog\nlabellog\ngame\n*start\n"
        "if %200==1 goto *second\n"
        "mov %200,1:mov $201,\"一度目\"\nbg \"sub/pic.bmp\",1\ngoto *seen\n*seen\nend\n"
        "*second\n"
        "if fchk \"SUB\\PIC.BMP\" mov %2,1\n"
        "if lchk *seen mov %3,1\n"
        "if lchk *never mov %4,1\n"
        "mov $1,$201\nend\n";
    std::map<std::string, std::string> files = {{"0.txt", script}, {"sub/pic.bmp", solidBmp(4, 4, 0)}};
    auto left = playAndCollect(files, "", {"gloval.sav", "Velmflog.dat", "Velmllog.dat", "envdata"});
    ASSERT_EQ(left.size(), 4u);
    for (auto& [name, bytes] : left) files[name] = bytes;
    TestGame g(files);
    ASSERT_EQ(g.run(), "end") << g.fatalText();
    EXPECT_EQ(g.num(200), 1);
    EXPECT_EQ(g.str(1), "一度目");
    EXPECT_EQ(g.num(2), 1) << "the file log";
    EXPECT_EQ(g.num(3), 1) << "the label log";
    EXPECT_EQ(g.num(4), 0);
}

// envdata: the menu's settings come back as if the player chose them again; a wait of 0 is kept
// as 99999; full screen is switched on through the menu.
TEST(GlobalFiles, ThePlayersSettingsComeBack) {
    const std::string script = "*define\ngame\n*start\nend\n";
    std::map<std::string, std::string> files = {{"0.txt", script}};
    std::string env;
    {
        TestGame g({{"0.txt", std::string("*define\ngame\n*start\nclick\nend\n")}});
        ASSERT_EQ(g.run("menu 40002\nmenu 40018\nmenu 40016\nmenu 40007\nclick\n"), "end");
        g.e().window.autoWaitSlider.value = 0;
        shutdownEngine(g.e());
        env = readFile(g.dir + "/envdata");
    }
    ASSERT_GE(env.size(), 14u * 4u);
    EXPECT_EQ(env.substr(env.size() - 4), std::string("\x9f\x86\x01\x00", 4)) << "99999";
    TestGame again({{"0.txt", script}, {"envdata", env}});
    again.e().window.autoWaitSlider.value = 1000;
    ASSERT_EQ(again.run(), "end");
    EXPECT_TRUE(again.platform->isFullscreen());
    EXPECT_FALSE(again.e().window.soundEffectsOn);
    EXPECT_EQ(again.e().window.textSpeed, 2);
    EXPECT_EQ(again.e().window.pageMode, 1);
    EXPECT_EQ(again.e().window.autoWaitSlider.value, 0);
}

// The global files are written once during any click or button wait that lasts over a second,
// not at all during a shorter one, so a player who walks away loses nothing.
int longWaitSaves = 0;
TEST(GlobalFiles, AWaitOverASecondWritesThemOnce) {
    TestGame g({{"0.txt", std::string("*define\nglobalon\ngame\n*start\nmov %200,5\nclick\nmov %200,6\nclick\n"
                                      "mov %200,7\nbtnwait %1\nmov %200,8\nclick\nend\n")}});
    longWaitSaves = 0;
    g.e().commands.longWaitSave = [](Engine& e) {
        ++longWaitSaves;
        saveAll(e);
    };
    ASSERT_EQ(g.run("wait 900\nclick\nwait 3000\nclick\nwait 1100\nclick\nwait 500\nclick\n"), "end");
    EXPECT_EQ(longWaitSaves, 2) << "once in the 3 s click wait, once in the button wait";
    EXPECT_EQ(readFile(g.dir + "/gloval.sav").substr(0, 4), std::string("\x07\x00\x00\x00", 4))
        << "written during the button wait, not after it";
    EXPECT_FALSE(readFile(g.dir + "/envdata").empty());
}

// envdata keeps bgmdownmode; the CD drive it remembers is taken unless chkcdfile found the disc.
TEST(GlobalFiles, EnvdataKeepsTheDownModeAndAFoundDriveWins) {
    std::string env;
    {
        TestGame g({{"0.txt", std::string("*define\ngame\n*start\nbgmdownmode 1\nend\n")}});
        ASSERT_EQ(g.run(), "end");
        g.e().window.cdDrive = "/media/cdrom";
        shutdownEngine(g.e());
        env = readFile(g.dir + "/envdata");
    }
    TestGame again({{"0.txt", std::string("*define\ngame\n*start\nend\n")}, {"envdata", env}});
    ASSERT_EQ(again.run(), "end");
    EXPECT_TRUE(again.e().sound.music.downMode);
    EXPECT_EQ(again.e().window.cdDrive, "/media/cdrom");
    TestGame found({{"0.txt", std::string("*define\nchkcdfile_ex %1,\"disc.dat\"\ngame\n*start\nend\n")},
                    {"envdata", env},
                    {"cd/disc.dat", "x"}});
    ASSERT_EQ(found.run(), "end");
    EXPECT_EQ(found.e().window.cdDrive, "cd") << "the drive chkcdfile_ex found";
}

struct ConfigCase {
    const char* name;
    const char* text;
    bool on;
};
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }
class ConfigFile : public testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigFile, OnlyTheFirstNineCharactersOfALineCount) {
    TestGame g({{"0.txt", std::string("*define\ngame\n*start\nend\n")}, {"config.txt", std::string(GetParam().text)}});
    ASSERT_EQ(g.run(), "end");
    EXPECT_EQ(g.e().window.cdFadeOff, GetParam().on);
}

INSTANTIATE_TEST_SUITE_P(Table, ConfigFile,
                         testing::Values(ConfigCase{"alone", "cdfadeoff", true},
                                         ConfigCase{"followed by more", "x\ncdfadeoff=1\n", true},
                                         ConfigCase{"after a space", " cdfadeoff\n", false},
                                         ConfigCase{"one letter short", "cdfadeof\n", false},
                                         ConfigCase{"empty", "", false}),
                         [](const auto& i) { return caseName(i.param.name); });

}  // namespace
