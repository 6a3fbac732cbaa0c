// The read state in kidoku.dat and the skip and automatic modes it works with.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/sjis.h"
#include "shell/shell.h"
#include "support/test_game.h"
#include "text/text.h"

namespace {

const std::string head = "*define\nkidokuskip\ngame\n*start\ntextspeed 0\n";
const std::string story = head + "一頁目\\\n二頁目\\\n三頁目\\\nend\n";

// The page being written at each wait for the player.
std::vector<std::string> pagesAtWaits(TestGame& g, const std::string& input) {
    std::vector<std::string> pages;
    g.platform->onDump = [&](const std::string&) { pages.push_back(sjisToUtf8(g.e().text.page)); };
    g.run(input);
    return pages;
}

TEST(ReadState, FileHoldsOneBitPerScriptByte) {
    TestGame g({{"0.txt", story}});
    EXPECT_EQ(g.run("click\n"), "input-exhausted");  // stopped at the second page
    saveReadState(g.e());
    std::string bits = readFile(g.dir + "/kidoku.dat");
    int32_t length = g.e().src.length;
    ASSERT_EQ(bits.size(), static_cast<size_t>(length / 8));
    // The first page's statement is marked, the third page's is not.
    std::string text(g.e().src.text.data(), static_cast<size_t>(length));
    size_t first = text.find(utf8ToSjis("一頁目")), third = text.find(utf8ToSjis("三頁目"));
    EXPECT_TRUE(bits[first / 8] >> (first % 8) & 1);
    EXPECT_FALSE(bits[third / 8] >> (third % 8) & 1);
}

TEST(ReadState, SkipStopsAtTheFirstUnreadStatementOfASecondPlay) {
    std::string bits;
    {
        TestGame first({{"0.txt", story}});
        first.run("click\n");
        saveReadState(first.e());
        bits = readFile(first.dir + "/kidoku.dat");
    }
    TestGame second({{"0.txt", story}, {"kidoku.dat", bits}});
    std::vector<std::string> pages = pagesAtWaits(second, "menu 40006\ndump a\n");
    // The first two pages were read and pass at once; the third stops the skip.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], "三頁目");
    EXPECT_FALSE(second.e().read.skipMode);
}

// "選択肢まで進む" under the read-skip menu setting (40025) starts only on text read before: on a
// first play it is refused and the wait goes on; without the setting it starts and stops at the
// next unread page.
TEST(ReadState, ReadSkipRefusesToSkipUnreadText) {
    struct Case {
        const char* input;
        const char* page;
    } cases[] = {{"menu 40025\nmenu 40006\ndump a\n", "一頁目"}, {"menu 40006\ndump a\n", "二頁目"}};
    for (const Case& c : cases) {
        TestGame g({{"0.txt", story}});
        std::vector<std::string> pages = pagesAtWaits(g, c.input);
        ASSERT_EQ(pages.size(), 1u) << c.input;
        EXPECT_EQ(pages[0], c.page) << c.input;
        EXPECT_FALSE(g.e().read.skipMode) << c.input;
    }
}

TEST(ReadState, TheFileGoesIntoTheSavedirFolder) {
    TestGame g({{"0.txt", std::string("*define\nsavedir \"sv\"\nkidokuskip\ngame\n*start\n一頁目\\\nend\n")},
                {"sv/keep", ""}});
    EXPECT_EQ(g.run("click\n"), "end") << g.fatalText();
    saveReadState(g.e());
    EXPECT_FALSE(readFile(g.dir + "/sv/kidoku.dat").empty());
    EXPECT_TRUE(readFile(g.dir + "/kidoku.dat").empty());
}

TEST(ReadState, WithoutCheckingSkipRunsOn) {
    TestGame g({{"0.txt", head + "kidokumode 0\n一頁目\\\n二頁目\\\nisskip %1\nselect \"a\",*a\n*a\nend\n"}});
    EXPECT_EQ(g.run("menu 40006\nclick\n"), "input-exhausted");
    EXPECT_EQ(g.num(1), 1);  // still skipping when the choice came
    EXPECT_FALSE(g.e().read.skipMode);  // the choice ended it
}

TEST(ReadState, IsskipReportsTheModes) {
    struct Case {
        const char* input;
        int expected;
    } cases[] = {{"click\n", 0}, {"menu 40006\n", 1}, {"menu 40019\n", 2}};
    for (const Case& c : cases) {
        TestGame g({{"0.txt", head + "kidokumode 0\nあ@\nisskip %1\nskipoff\nisskip %2\nend\n"}});
        EXPECT_EQ(g.run(c.input), "end") << c.input;
        EXPECT_EQ(g.num(1), c.expected) << c.input;
        EXPECT_EQ(g.num(2), 0);
    }
    TestGame bad({{"0.txt", head + "isskip $1\nend\n"}});
    bad.expectFatal("", "構文エラー", "isskipの引数は数字変数です。", "isskip");
}

// Automatic mode ends a click wait after its time on the virtual clock, per character of the display
// string when negative (five kana and the `@`).
TEST(ReadState, AutomaticModeWaitsItsTime) {
    struct Case {
        const char* setting;
        int expectedMs;
    } cases[] = {{"automode_time 1000", 1000}, {"automode_time -100", 600}, {"automode_time2 0,300,5000", 300}};
    for (const Case& c : cases) {
        TestGame g({{"0.txt", "*define\n" + std::string(c.setting) +
                                  "\ngame\n*start\ntextspeed 0\nあ@\nresettimer\nあいうえお@\ngettimer %1\nend\n"}});
        EXPECT_EQ(g.run("menu 40019\n"), "end") << c.setting;
        // Within one 5 ms step of the wait time.
        EXPECT_GE(g.num(1), c.expectedMs) << c.setting;
        EXPECT_LE(g.num(1), c.expectedMs + 10) << c.setting;
        EXPECT_TRUE(g.e().read.autoMode);
    }
}

// A text-button wait ends in automatic mode as a click wait does: per character of the text when
// the time is negative.
TEST(ReadState, AutomaticModeEndsATextButtonWaitByTheText) {
    TestGame g({{"0.txt", std::string("*define\nautomode_time -100\ngame\n*start\ntextspeed 0\nあ@\nresettimer\n"
                                      "あいうえお\ntextbtnwait %2\ngettimer %1\nend\n")}});
    EXPECT_EQ(g.run("menu 40019\n"), "end") << g.fatalText();
    EXPECT_GE(g.num(1), 500);
    EXPECT_LE(g.num(1), 610);
    EXPECT_EQ(g.num(2), 0);
}

TEST(ReadState, DumpHasTheModes) {
    TestGame g({{"0.txt", head + "kidokumode 0\nend\n"}});
    g.e().read.autoMode = true;
    g.run();
    nlohmann::json d = nlohmann::json::parse(dumpState(g.e()));
    EXPECT_EQ(d["modes"], nlohmann::json({{"skip", false}, {"auto", false}, {"read_checking", false}}));
}

}  // namespace
