// Labels: the scan, case folding, duplicates, and label arguments.
#include <gtest/gtest.h>

#include "support/test_game.h"

namespace {

const char* head = "*define\ngame\n*start\n";

TEST(Labels, JumpsFoldCaseAndLandBehindTheName) {
    TestGame g({{"0.txt", std::string(head) + "goto *SECOND\nend\n*first ;comment\nend\n*second goto *third\nend\n"
                                              "*a *third\nlabelexist %1,*Second\nlabelexist %2,\"*nowhere\"\nend\n"}});
    EXPECT_EQ(g.run(), "end");
    EXPECT_EQ(g.num(1), 1);
    EXPECT_EQ(g.num(2), 0);
    EXPECT_TRUE(g.e().labels.log.count("third"));
    ASSERT_NE(findLabel(g.e().labels, "a"), nullptr);
    EXPECT_EQ(findLabel(g.e().labels, "a")->offset + 7, findLabel(g.e().labels, "third")->offset)
        << "two labels on one line each get the offset behind their own name";
}

TEST(Labels, Errors) {
    struct Case {
        std::string script;
        const char* caption;
        const char* text;
    };
    const Case cases[] = {
        {std::string(head) + "end\n*Twice\n*twice\n", "エラー", "ラベル*twiceの多重定義です。"},
        {std::string(head) + "end\n*1a\n*2b\n", "エラー", "ラベル*の多重定義です。"},
        {std::string(head) + "goto *Missing\n", "ラベルエラー", "ラベル*missingは存在しません"},
        {std::string(head) + "goto \"start\"\n", "実行時エラー", "文字列の先頭が*ではありません。"},
        {std::string(head) + "goto start\n", "構文エラー", "ラベル名が来るべきところにラベル名が来ませんでした。"},
        {std::string(head) + "labelexist $1,*start\n", "エラー", "labelexistの第一引数は数字変数です。"},
        {"game\n", "ラベルエラー", "ラベル*defineは存在しません"},
    };
    for (const Case& c : cases) {
        TestGame g({{"0.txt", c.script}});
        g.expectFatal("", c.caption, c.text, c.script);
    }
}

TEST(Labels, TenThousandLoadAndOneMoreIsFatal) {
    std::string many;
    for (int i = 0; i < 9998; ++i) many += "*l" + std::to_string(i) + "\n";
    TestGame ok({{"0.txt", std::string(head) + "end\n" + many}});
    EXPECT_EQ(ok.run(), "end");
    EXPECT_EQ(ok.e().labels.entries.size(), 10000u);
    TestGame full({{"0.txt", std::string(head) + "end\n" + many + "*onemore\n"}});
    EXPECT_EQ(full.run(), "fatal");
    EXPECT_EQ(full.fatalCaption(), "エラー");
}

TEST(Labels, LastLabelBeforeTheEndGetsTheEndOffset) {
    TestGame g({{"0.txt", std::string(head) + "end\n*last"}});
    g.run();
    // The loader ends every file with an LF, which the label swallows.
    EXPECT_EQ(findLabel(g.e().labels, "last")->offset, g.e().src.fileEnds[0] + 1);
}

}  // namespace
