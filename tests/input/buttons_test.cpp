// Script errors of the button commands, and the table's capacity.
#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/test_game.h"

namespace {

using Files = std::map<std::string, std::string>;

struct ErrorCase {
    const char* body;
    const char* caption;
    const char* message;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.body; }

class ButtonErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ButtonErrors, StopTheGame) {
    const ErrorCase& c = GetParam();
    TestGame g(Files{{"0.txt", std::string("*define\ngame\n*start\n") + c.body + "\nend\n"}});
    g.expectFatal("click 1 1\n", c.caption, c.message, c.body);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ButtonErrors,
    ::testing::Values(
        ErrorCase{"for %1=1 to 512\nbtn %1,0,0,1,1,0,0\nnext", "エラー",
                  "ボタン定義がオーバーフローしました。btndef命令は適切に使われていますか？"},
        ErrorCase{"btnwait $1", "構文エラー", "btnwaitの第一引数は数字変数です。"},
        ErrorCase{"textbtnwait 5", "構文エラー", "textbtnwaitの第一引数は数字変数です。"},
        ErrorCase{"getbtntimer $2", "構文エラー", "getbtntimerの第一引数は数字変数です。"},
        ErrorCase{"isdown 1", "構文エラー", "isdownの引数は数字変数です。"},
        ErrorCase{"gettextbtnstr %1,0", "構文エラー", "gettextbtnstrの第１引数は文字変数です。"},
        ErrorCase{"exbtn_d \"P1,0 Q5\"\nbtnwait %1", "エラー", "拡張ボタン指定が間違っています：P1,0 Q5"},
        ErrorCase{"exbtn_d \"S1\"\nbtnwait %1", "エラー", "拡張ボタン指定が間違っています：S1"}),
    [](const auto& i) { return caseName(i.param.body); });

TEST(ButtonTable, FiveHundredElevenFitAndBtncancelRemovesTheLast) {
    TestGame g(Files{{"0.txt",
                      "*define\ngame\n*start\nfor %1=1 to 511\nbtn %1,0,%1,10,1,0,0\nnext\n"
                      "btncancel 500\nbtnwait2 %2\nbtnwait2 %3\nend\n"}});
    EXPECT_EQ(g.run("click 5 11\nclick 5 12\n"), "end");
    EXPECT_EQ(g.num(2), 11);  // button 11 is still there, 12 was removed
    EXPECT_EQ(g.num(3), 0);
}

TEST(ButtonTable, DelbtnMovesEveryButtonOfTheNumberAway) {
    TestGame g(Files{{"0.txt",
                      "*define\ngame\n*start\nbtn 4,0,0,10,10,0,0\nbtn 4,20,0,10,10,0,0\nbtn 5,40,0,10,10,0,0\n"
                      "delbtn 4\nbtnwait2 %1\nbtnwait2 %2\nend\n"}});
    EXPECT_EQ(g.run("click 25 5\nclick 45 5\n"), "end");
    EXPECT_EQ(g.num(1), 0);
    EXPECT_EQ(g.num(2), 5);
}

// A text button that starts near the end of the first line and ends on the second is hit on both
// lines, not before its start nor after its end.
TEST(TextButtons, WrappedButtonIsHitOnBothLines) {
    TestGame g(Files{{"0.txt",
                      "*define\ngame\n*start\nああああああああああああああああああああ<リンクのもじ>\n"
                      "textbtnwait %1\ntextbtnwait %2\ntextbtnwait %3\ntextbtnwait %4\n"
                      "gettextbtnstr $1,0\nbtnwait2 %5\nend\n"}});
    // Columns 20-22 of the first line (x from 541), columns 0-2 of the second (x up to 98).
    EXPECT_EQ(g.run("click 600 20\nclick 50 50\nclick 30 20\nclick 200 50\nclick 600 20\n"), "end");
    EXPECT_EQ(g.num(1), 1);
    EXPECT_EQ(g.num(2), 1);
    EXPECT_EQ(g.num(3), 0);
    EXPECT_EQ(g.num(4), 0);
    EXPECT_EQ(g.str(1), "リンクのもじ");
    EXPECT_EQ(g.num(5), 0);  // btnwait2 leaves text buttons out
}

}  // namespace
