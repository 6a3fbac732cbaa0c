// Script errors of the choice and prompt commands, and the custom-choice helpers.
#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/test_game.h"

namespace {

using Files = std::map<std::string, std::string>;

// Each parameter is a statement to run after `*start`, paired with the caption and the message
// text of the fatal error it must raise.
struct ErrorCase {
    const char* body;
    const char* caption;
    const char* message;
};
// Google Test finds this `PrintTo` by argument-dependent lookup, so a failing parameter is printed
// as its script statement instead of as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.body; }

class ChoiceErrors : public ::testing::TestWithParam<ErrorCase> {};

// The `*a` label gives the `select` and `csel` targets somewhere to go. The click at (30, 20) is
// the player input for any case that gets as far as showing its choices.
TEST_P(ChoiceErrors, StopTheGame) {
    const ErrorCase& c = GetParam();
    TestGame g(Files{{"0.txt", std::string("*define\ngame\n*start\n") + c.body + "\nend\n*a\nend\n"}});
    g.expectFatal("click 30 20\n", c.caption, c.message, c.body);
}

// Builds one `select` with 51 `"x",*a` items joined by comma and line feed. That is one item more
// than the fifty that `FiftyItemsFit` shows are accepted.
std::string fiftyOneItems() {
    std::string s = "select ";
    for (int i = 0; i < 51; ++i) s += std::string(i ? ",\n" : "") + "\"x\",*a";
    return s;
}

// The string is kept at namespace scope because its `ErrorCase` holds the `c_str()` pointer. That
// pointer stays valid only while the string lives, and the test parameters outlive any local.
const std::string manyItems = fiftyOneItems();

// `caseName` turns each statement into the parameter's test name.
INSTANTIATE_TEST_SUITE_P(
    Choices, ChoiceErrors,
    ::testing::Values(
        ErrorCase{manyItems.c_str(), "エラー", "選択肢が多すぎます。"},
        ErrorCase{"selnum $1,\"a\",\"b\"", "構文エラー", "selnumの第一引数は数値変数です。"},
        ErrorCase{"selectcolor #ffffff,white", "エラー", "selectcolorのパラメータが違います。"},
        ErrorCase{"menuselectcolor #ffffff,#000000,1", "エラー", "menuselectcolorのパラメータが違います。"},
        ErrorCase{"getcselstr %1,0", "構文エラー", "getcselstrの第一引数は文字変数です。"},
        ErrorCase{"nextcsel $1", "エラー", "nextcsel命令の第一パラメータは数字変数です。"},
        ErrorCase{"textfield %1,0,0,10,10,16,0,8", "エラー", "textfield命令の第一引数は文字列変数です"}),
    [](const auto& i) { return caseName(i.param.body); });

// A `selnum` with exactly fifty items runs to the end. The click at (30, 50) leaves 1 in `%1`.
TEST(Choices, FiftyItemsFit) {
    std::string s = "*define\ngame\n*start\nselnum %1";
    for (int i = 0; i < 50; ++i) s += ",\"x\"";
    TestGame g(Files{{"0.txt", s + "\nend\n"}});
    EXPECT_EQ(g.run("click 30 50\n"), "end");
    EXPECT_EQ(g.num(1), 1);
}

// The `nextcsel` in the first gosub yields 1 in `%1`, with the blank line and the comment lying
// between the return position and the `csel`. The one after the `*a` line yields 0 in `%2`.
// `*customsel` stores `getcselnum` (1) in `%4` and takes item 0 with `cselgoto`.
TEST(Choices, NextcselLooksAtTheReturnPosition) {
    TestGame g(Files{{"0.txt",
                      "*define\ngame\n*start\ngosub *probe\n\n; a comment\n  csel \"a\",*a\n*a\n"
                      "gosub *probe2\nmov %3,7\nend\n*probe\nnextcsel %1\nreturn\n*probe2\nnextcsel %2\nreturn\n"
                      "*customsel\ngetcselnum %4\ncselgoto 0\n"}});
    EXPECT_EQ(g.run(""), "end");
    EXPECT_EQ(g.num(1), 1);
    EXPECT_EQ(g.num(2), 0);
    EXPECT_EQ(g.num(4), 1);
}

// Neither the right click nor Escape ends the choice. Only the later left click at (30, 50) does,
// and it leaves 1 in `%1`.
TEST(Choices, RightClickKeepsTheChoicesOpen) {
    TestGame g(Files{{"0.txt", "*define\ngame\n*start\nselnum %1,\"a\",\"b\"\nend\n"}});
    EXPECT_EQ(g.run("rclick 30 20\nkey Escape\nclick 30 50\n"), "end");
    EXPECT_EQ(g.num(1), 1);
}

}  // namespace
