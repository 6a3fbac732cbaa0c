// The backlog: committed pages and tags, the commands that read them, and the viewer paged by the
// wheel and the keys.
#include <gtest/gtest.h>

#include "core/sjis.h"
#include "support/test_game.h"
#include "text/text.h"

namespace {

const std::string head = "*define\ngame\n*start\ntextspeed 0\n";

// n pages "頁１\" … "頁n\" written by a loop.
std::string pagesLoop(int n) {
    return "mov %1,1\n*page\n頁%1\\\ninc %1\nif %1<=" + std::to_string(n) + " goto *page\n";
}

std::string clicks(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "click\n";
    return s;
}

TEST(Backlog, KeepsTheNewestPagesAndReadsThemBack) {
    TestGame g({{"0.txt", head + "maxkaisoupage 16\n" + pagesLoop(20) +
                              "mov $1,\"x\"\ngetlog $1,16\nmov $2,\"y\"\ngetlog $2,17\ngetlog $3,1\n"
                              "checkpage %2,16\ncheckpage %3,17\nend\n"}});
    EXPECT_EQ(g.run(clicks(20)), "end");
    EXPECT_EQ(g.str(1), "頁５");  // the sixteenth newest of twenty
    EXPECT_EQ(g.str(2), "y");    // no seventeenth: unchanged
    EXPECT_EQ(g.str(3), "頁２０");
    EXPECT_EQ(g.num(2), 1);
    EXPECT_EQ(g.num(3), 0);
    EXPECT_EQ(g.e().text.backlog.size(), 16u);
}

TEST(Backlog, LoggingOffStopsAppendingAndCommitting) {
    TestGame g({{"0.txt", head + "あいう\\\nかき@\nlookbackoff\nくけ\\\nlookbackon\ngettext $1\ngetlog $2,0\nend\n"}});
    EXPECT_EQ(g.run(clicks(3)), "end");
    ASSERT_EQ(g.e().text.backlog.size(), 1u);
    EXPECT_EQ(g.str(1), "かき");     // the last text written before lookbackoff
    EXPECT_EQ(g.str(2), "かき\n");   // getlog keeps the line feed
}

TEST(Backlog, CommitFlushAndLineFeeds) {
    TestGame g({{"0.txt", head + "一行@\n二行\ntextcommit\ngetlog $1,1\ngetlogtext $2,1\ncheckpage %1,1\n"
                              "lookbackflush\ncheckpage %2,1\nend\n"}});
    EXPECT_EQ(g.run(clicks(1)), "end");
    EXPECT_EQ(g.str(1), "一行\n二行\n");
    EXPECT_EQ(g.str(2), "一行二行");
    EXPECT_EQ(g.num(1), 1);
    EXPECT_EQ(g.num(2), 0);
}

TEST(Backlog, NameTagsAreKeptWithTheirPages) {
    TestGame g({{"0.txt", head + "pretextgosub *pre\n[太郎]こんにちは\\\n[花子]さようなら\\\n"
                              "gettaglog $1,2\ngettaglog $2,1\nend\n*pre\ngettag $9\nreturn\n"}});
    EXPECT_EQ(g.run(clicks(2)), "end");
    EXPECT_EQ(g.str(1), "太郎");
    EXPECT_EQ(g.str(2), "花子");
}

TEST(Backlog, ArgumentErrors) {
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"checkpage $1,1", "checkpageの第一引数は数字変数です。"},
        {"getlog %1,1", "getlogの引数は文字変数です。"},
        {"getlogtext %1,1", "getlogtextの引数は文字変数です。"},
        {"gettaglog %1,1", "gettaglogの引数は文字変数です。"},
    };
    for (const Case& c : cases) {
        TestGame g({{"0.txt", head + c.line + "\nend\n"}});
        g.expectFatal("", "構文エラー", c.message, c.line);
    }
    TestGame g({{"0.txt", head + "lookbackcolor \"red\"\nend\n"}});
    g.expectFatal("", "エラー", "lookbackcolorのパラメータは#rrggbbの色指定です。", "lookbackcolor");
}

// A page that never ends goes to the backlog in pieces instead of being cut.
TEST(Backlog, LongPagesAreKeptWhole) {
    TestGame g({{"0.txt", head + "setwindow 0,0,40,2,16,16,0,0,0,0,0,#000000,0,0,639,479\n"
                              "mov %1,0\n*again\nlocate 0,0\nあいうえおかきくけこあいうえおかきくけこ\n"
                              "inc %1\nif %1<30000 goto *again\nend\n"}});
    EXPECT_EQ(g.run(), "end");
    const TextPage& t = g.e().text;
    ASSERT_EQ(t.backlog.size(), 1u);
    EXPECT_LE(t.backlog[0].size(), maxBacklogPageBytes);
    EXPECT_EQ(t.backlog[0].size() + t.page.size(), 30000u * 41);
}

// The viewer's page at each wait for the player.
std::vector<int> viewerPages(TestGame& g, const std::string& input) {
    std::vector<int> pages;
    g.platform->onDump = [&](const std::string&) { pages.push_back(g.e().text.viewerPage); };
    g.run(input);
    return pages;
}

TEST(BacklogViewer, WheelOpensOnTheNewestPageAndPagesBackAndForth) {
    TestGame g({{"0.txt", head + pagesLoop(3) + "最後@\nend\n"}});
    std::vector<int> pages = viewerPages(
        g, clicks(3) + "wheel 1\ndump a\nwheel 1\ndump b\nwheel 1\ndump c\nwheel 1\ndump d\nwheel -1\ndump e\n"
                       "key PageDown\ndump f\nkey PageDown\ndump g\n");
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 3, 3, 2, 1, 0}));
}

TEST(BacklogViewer, ClosesOnAClickOrEscape) {
    TestGame g({{"0.txt", head + pagesLoop(2) + "最後@\nend\n"}});
    std::vector<int> pages = viewerPages(g, clicks(2) + "wheel 1\ndump a\nkey Escape\ndump b\nwheel 1\ndump c\n"
                                                        "rclick\ndump d\n");
    EXPECT_EQ(pages, (std::vector<int>{1, 0, 1, 0}));
    // Nothing committed: the wheel plays the empty sound and the wait goes on.
    TestGame empty({{"0.txt", head + "最初@\nend\n"}});
    EXPECT_EQ(viewerPages(empty, "wheel 1\ndump a\n"), (std::vector<int>{0}));
}

}  // namespace
