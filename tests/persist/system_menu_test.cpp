// The slot screens' lines and the checks of the system-menu commands.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>

#include "core/sjis.h"
#include "persist/system_menu.h"
#include "support/test_game.h"

namespace {

// Sets the file's modification time to the given local time.
void touchAt(const std::string& path, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = 126;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    // A value of -1 lets mktime decide whether daylight saving applies, so the file keeps the
    // local hour that was given.
    tm.tm_isdst = -1;
    utimbuf t{};
    // mktime reads the fields as local time, which is what slotLine is expected to show.
    t.actime = t.modtime = std::mktime(&tm);
    ASSERT_EQ(utime(path.c_str(), &t), 0);
}

// The slot count sets the number's width: with 10 or more slots, a one-digit slot is padded with a
// full-width space. Month, day and hour are padded to two columns, and minutes get a leading zero.
// A slot with no file shows dashes in place of the time.
TEST(SlotLine, ShowsTheFileTimeInFullWidthDigitsOrDashes) {
    TestGame g({{"0.txt", std::string("*define\ngame\n*start\nsavegame 3\nsavegame 12\nend\n")}});
    ASSERT_EQ(g.run(), "end");
    touchAt(g.dir + "/save3.dat", 1, 5, 9, 7);
    touchAt(g.dir + "/save12.dat", 12, 31, 23, 59);
    struct Case {
        int slot, slots;
        const char* line;
    } cases[] = {
        {3, 9, "しおり３　　１月　５日　９時０７分"},
        {3, 10, "しおり　３　　１月　５日　９時０７分"},
        {12, 20, "しおり１２　１２月３１日２３時５９分"},
        {10, 10, "しおり１０　－－－－－－－－－－－－"},
        {1, 9, "しおり１　－－－－－－－－－－－－"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sjisToUtf8(slotLine(g.e(), c.slot, c.slots)), c.line) << c.slot << " of " << c.slots;
}

TEST(SystemMenuCommands, RefuseWrongKeywords) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"rmenu \"セーブ\",save,\"なに\",nothing", "rmenu命令へのパラメータが間違っています。"},
        {"rmenu \"セーブ\",savedlg", "rmenu命令へのパラメータが間違っています。"},
        {"systemcall end", "systemcall命令へのパラメータが間違っています。"},
    };
    for (const Case& c : cases) {
        // The bad command sits alone between *start and end, so its error is the only fatal one.
        TestGame g({{"0.txt", std::string("*define\ngame\n*start\n") + c.script + "\nend\n"}});
        g.expectFatal("", "エラー", c.message, c.script);
    }
}

TEST(SystemMenuCommands, RmenuHoldsAtMostFiftyEntries) {
    std::string items;
    // This makes 51 entries, one more than the limit, with commas only between entries.
    for (int i = 0; i < 51; ++i) items += std::string(i ? "," : "") + "\"項目\",skip";
    TestGame g({{"0.txt", std::string("*define\ngame\n*start\nrmenu " + items + "\nend\n")}});
    g.expectFatal("", "エラー", "rmenuの項目が多すぎます", "51 entries");
}

// The right click's switch (rmode) goes into the save file and comes back with it.
TEST(SystemMenuCommands, SaveFilesKeepTheRightClickSwitch) {
    // %300 counts the passes. The first pass saves with rmode 0, switches to rmode 1 and loads.
    // The loaded pass sees 2 and ends, so the flag can only be 0 if the file restored it.
    TestGame g({{"0.txt", std::string("*define\ngame\n*start\nrmode 0\nあ@\nmov %300,%300+1\nif %300>1 end\n"
                                      "savegame 1\nrmode 1\nloadgame 1\n")}});
    ASSERT_EQ(g.run("click\nclick\n"), "end");
    EXPECT_EQ(g.e().input.rightClickEnabled, 0);
}

}  // namespace
