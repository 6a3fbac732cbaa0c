// Expressions: precedence, signs, mod, parentheses, variables and arrays, errors, and the programs
// the decode cache keeps for them.
#include <gtest/gtest.h>

#include <ostream>

#include "script_test_util.h"
#include "support/case_name.h"

namespace {

struct ExpressionCase {
    const char* expression;
    int value;
};
void PrintTo(const ExpressionCase& c, std::ostream* os) { *os << c.expression; }

class Expression : public testing::TestWithParam<ExpressionCase> {};

TEST_P(Expression, Evaluates) {
    // %1 = 3, %2 = 4, %3 = 2 (so %%3 is %2), ?7[1][2] = 11, alias five = 5; evaluated twice, so the
    // second pass runs the remembered program.
    std::string body = "mov %1,3:mov %2,4:mov %3,2:mov ?7[1][2],11\nfor %9=1 to 2\nmov %0," +
                       std::string(GetParam().expression) + "\nmov %[%9+10],%0\nnext";
    ScriptRun r(body, "dim ?7[2][3]\nnumalias five,5\n");
    ASSERT_FALSE(r.fatal()) << r.game.fatalText();
    EXPECT_EQ(r.num(11), GetParam().value) << "first reading";
    EXPECT_EQ(r.num(12), GetParam().value) << "remembered program";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Expression,
    testing::Values(ExpressionCase{"1+2*3", 7}, ExpressionCase{"(1+2)*3", 9}, ExpressionCase{"7 mod 3", 1},
                    ExpressionCase{"-7 mod 3", -1}, ExpressionCase{"7/2", 3}, ExpressionCase{"-7/2", -3},
                    ExpressionCase{"10-2-3", 5}, ExpressionCase{"8/2/2", 2}, ExpressionCase{"2*-3", -3},
                    ExpressionCase{"2*(-3)", -6}, ExpressionCase{"-2*3", -6}, ExpressionCase{"%1*%2+five", 17},
                    ExpressionCase{"%%3", 4}, ExpressionCase{"?7[1][2]*2", 22}, ExpressionCase{"?7[%3-1][%3]", 11},
                    ExpressionCase{"[1+2]*[3+4]", 21}, ExpressionCase{"2147483647+1", -2147483647 - 1},
                    ExpressionCase{"%1 MOD 2", 1}, ExpressionCase{"((2))", 2}, ExpressionCase{"1 + 2 * 3 - 4 / 2", 5},
                    ExpressionCase{"10-7 mod 4", 7}),
    [](const auto& i) { return caseName(i.param.expression); });

// A word beginning with `mod` is the operator only when a blank follows it: `%0 mod%1` ends after
// %0, and `mod%1` is then read as the next command (which lacks its comma).
TEST(ExpressionEnd, ModNeedsABlankAfterIt) {
    ScriptRun r("mov %0,7:mov %1,3:mov %2,%0 mod %1\nmov %3,%0 mod%1");
    EXPECT_EQ(r.num(2), 1);
    EXPECT_EQ(r.num(3), 7);
    ASSERT_TRUE(r.fatal());
    EXPECT_NE(r.game.fatalText().find("コンマが必要なところにコンマが有りません。"), std::string::npos);
}

struct ErrorCase {
    const char* statement;
    const char* caption;
    const char* message;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.statement; }

class ExpressionError : public testing::TestWithParam<ErrorCase> {};

TEST_P(ExpressionError, IsFatal) {
    ScriptRun r(std::string("mov %5,0\n") + GetParam().statement);
    ASSERT_TRUE(r.fatal());
    EXPECT_EQ(r.game.fatalCaption(), GetParam().caption);
    EXPECT_NE(r.game.fatalText().find(GetParam().message), std::string::npos) << r.game.fatalText();
    EXPECT_NE(r.game.fatalText().find("0.txt line:5"), std::string::npos) << r.game.fatalText();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExpressionError,
    testing::Values(ErrorCase{"mov %0,(1+2", "エラー", "式のカッコの対応が間違っています"},
                    ErrorCase{"mov %0,1+2)", "エラー", "式のカッコの対応が間違っています"},
                    ErrorCase{"mov %0,+1", "エラー", "式が間違っています"},
                    ErrorCase{"mov %0,1*/2", "エラー", "式が間違っています"},
                    ErrorCase{"mov %0,1/%5", "０除算エラー", "０で除算しました。"},
                    ErrorCase{"mov %0,1 mod %5", "０除算エラー", "０で剰余演算しました。"},
                    ErrorCase{"mov %0,nosuchalias", "構文エラー", "数字がくるべきところに数字がありません。"},
                    ErrorCase{"mov %0,1234567890123456789", "構文エラー", "数字が長すぎます。"},
                    ErrorCase{"mov %0,%4096", "エラー", "範囲外"}, ErrorCase{"mov %0,[1+2", "エラー", "数値の記述に間違いがあります"}),
    [](const auto& i) { return caseName(i.param.statement); });

// A remembered program meets a division by zero only on a later pass: the error is the same as on
// a first reading, at the same place.
TEST(ExpressionCache, LaterDivisionByZeroIsStillReported) {
    ScriptRun r("mov %1,2\nfor %0=1 to 3\nmov %2,10/%1\nsub %1,1\nnext");
    ASSERT_TRUE(r.fatal());
    EXPECT_EQ(r.game.fatalCaption(), "０除算エラー");
    EXPECT_NE(r.game.fatalText().find("0.txt line:6\n"), std::string::npos) << r.game.fatalText();
    EXPECT_NE(r.game.fatalText().find(">mov %2,10/%1"), std::string::npos) << r.game.fatalText();
    EXPECT_EQ(r.num(2), 10);
}

// A remembered numeric test reads its variables on every pass, and a division by zero on a later
// pass is reported as on a first reading.
TEST(ExpressionCache, RememberedTestsReadTheirValuesEveryPass) {
    ScriptRun r("mov %1,2\nfor %0=1 to 3\nif 10/%1 > 1 & %0 <> 9 mov %3,%0\nnotif %0=2 add %4,1\nsub %1,1\nnext");
    ASSERT_TRUE(r.fatal());
    EXPECT_EQ(r.game.fatalCaption(), "０除算エラー");
    EXPECT_NE(r.game.fatalText().find("0.txt line:6\n"), std::string::npos) << r.game.fatalText();
    EXPECT_NE(r.game.fatalText().find(">if 10/%1"), std::string::npos) << r.game.fatalText();
    EXPECT_EQ(r.num(3), 2);
    EXPECT_EQ(r.num(4), 1);
}

// `%%n` names a different variable on every pass; `%n` and `$n` are remembered.
TEST(ExpressionCache, DestinationsNamedByAVariableAreReadEveryPass) {
    ScriptRun r("mov %1,5\nfor %0=1 to 3\nmov %%1,%0\nadd %1,1\nadd %2 , 10\nadd $3,\"a\"\nnext");
    EXPECT_EQ(r.exit, "end");
    EXPECT_EQ(r.num(5), 1);
    EXPECT_EQ(r.num(6), 2);
    EXPECT_EQ(r.num(7), 3);
    EXPECT_EQ(r.num(2), 30);
    EXPECT_EQ(r.str(3), "aaa");
}

// Thousands of statements, each remembered on the first pass (the table grows many times) and
// found again on the second.
TEST(ExpressionCache, ManyStatementsAreRememberedAndFound) {
    std::string body = "for %0=1 to 2\n";
    for (int i = 1; i <= 3000; ++i) body += "add %" + std::to_string(i % 50 + 1) + "," + std::to_string(i) + "\n";
    ScriptRun r(body + "next");
    EXPECT_EQ(r.exit, "end");
    int64_t expected = 0;
    for (int i = 1; i <= 3000; ++i)
        if (i % 50 + 1 == 7) expected += 2 * i;
    EXPECT_EQ(r.num(7), expected);
    EXPECT_GT(r.game.e().decoded.entries.size(), 9000u);
}

TEST(ExpressionCache, IndirectVariableOutOfRangeOnALaterPass) {
    ScriptRun r("mov %1,4094\nfor %0=1 to 3\nmov %2,%%1\nadd %1,1\nnext");
    ASSERT_TRUE(r.fatal());
    EXPECT_NE(r.game.fatalText().find("4096"), std::string::npos) << r.game.fatalText();
}

}  // namespace

namespace {

// Nesting deeper than any script needs ends in a script error, not in a stack overflow.
TEST(ExpressionNesting, IsBounded) {
    for (std::string deep : {"%1," + std::string(100000, '(') + "1", "%1," + std::string(100000, '%') + "0",
                             "%1," + std::string(100000, '[') + "1", "$1,$" + std::string(100000, '%') + "0",
                             "$1," + std::string(100000, '(') + "\"a\""}) {
        ScriptRun r("mov " + deep);
        ASSERT_TRUE(r.fatal());
        EXPECT_NE(r.game.fatalText().find("式の入れ子が深すぎます。"), std::string::npos) << deep.substr(0, 6);
    }
    ScriptRun ok("mov %1,((((1+2))))*%%%%0");
    EXPECT_FALSE(ok.fatal()) << ok.game.fatalText();
    EXPECT_EQ(ok.num(1), 0);
}

}  // namespace
