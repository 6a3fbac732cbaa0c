// Variables: arrays and their checks, aliases, clamps, indirection and the global border.
#include <gtest/gtest.h>

#include <ostream>

#include "script_test_util.h"
#include "script/variables.h"
#include "support/case_name.h"

namespace {

TEST(Arrays, DeclareStoreAndRead) {
    // Each `dim` bound is the highest index: ?1[2][3] holds 3×4 elements. `movl` fills row ?2[1]
    // with 4,5,6, so element [0] plus element [2] gives 4+6=10.
    ScriptRun r("mov ?1[2][3],7:mov %0,?1[2][3]\nmovl ?2[1],4,5,6:mov %1,?2[1][0]+?2[1][2]", "dim ?1[2][3]\ndim ?2[1][2]\n");
    ASSERT_FALSE(r.fatal()) << r.game.fatalText();
    EXPECT_EQ(r.num(0), 7);
    EXPECT_EQ(r.num(1), 10);
    const ArrayRecord* a = findArray(r.game.e().vars, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->elementCount, 12);
    // Row-major order puts element [2][3] at 2×4+3 = 11, the last of the 12 slots.
    EXPECT_EQ(a->data[2 * 4 + 3], 7) << "row-major order";
}

// A script body, a define block, and a substring the fatal text must contain.
struct Fault {
    const char* body;
    const char* define;
    const char* message;
};
void PrintTo(const Fault& c, std::ostream* os) { *os << c.message; }

class VariableFault : public testing::TestWithParam<Fault> {};

TEST_P(VariableFault, IsFatalNotACrash) {
    ScriptRun r(GetParam().body, GetParam().define);
    ASSERT_TRUE(r.fatal());
    EXPECT_NE(r.game.fatalText().find(GetParam().message), std::string::npos) << r.game.fatalText();
}

// These rows cover: an index past a dimension's bound or negative, too few subscripts, an
// undeclared array, a repeated dim, a missing '?', 21 dimensions, a size too large, a negative
// bound, variable numbers 4096 and -1, indirection through %300 = -5, repeated aliases, and an
// alias used before it is defined.
INSTANTIATE_TEST_SUITE_P(
    Table, VariableFault,
    testing::Values(
        Fault{"mov %0,?1[3][0]", "dim ?1[2][3]\n", "範囲を超えています（第1次元 最大値2 指定値3）"},
        Fault{"mov %0,?1[0][-1]", "dim ?1[2][3]\n", "範囲を超えています（第2次元 最大値3 指定値-1）"},
        Fault{"mov %0,?1[1]", "dim ?1[2][3]\n", "配列の添字指定が間違っています。"},
        Fault{"mov %0,?9[1]", "", "配列の添字指定が間違っています。"},
        Fault{"", "dim ?1[2]\ndim ?1[3]\n", "配列変数の二重宣言です。"},
        Fault{"", "dim 1[2]\n", "Dim文の第一引数は"},
        Fault{"", "dim ?1[1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1]\n", "最大20次元"},
        Fault{"", "dim ?1[100000][100000]\n", "配列が大きすぎます"},
        Fault{"", "dim ?1[-2]\n", "配列の添字指定が間違っています。"},
        Fault{"mov %4096,1", "", "4096"}, Fault{"mov $-1,\"a\"", "", "-1"},
        Fault{"mov %0,%%300", "mov %300,-5\n", "-5"},
        Fault{"", "numalias a,1\nnumalias a,2\n", "数字エイリアスaが二重定義されています。"},
        Fault{"", "stralias s,\"x\"\nstralias s,\"y\"\n", "文字列エイリアスsが二重定義されています。"},
        Fault{"", "numalias a,b+1\nnumalias b,1\n", "数字がくるべきところに数字がありません。"}),
    [](const auto& i) { return caseName(std::string(i.param.define) + " " + i.param.body); });

TEST(Arrays, TooManyArraysIsFatal) {
    std::string define;
    for (int i = 0; i <= 4096; ++i) define += "dim ?" + std::to_string(i) + "[0]\n";
    ScriptRun r("", define);
    ASSERT_TRUE(r.fatal());
    EXPECT_NE(r.game.fatalText().find("配列変数が多すぎます"), std::string::npos);
    EXPECT_NE(r.game.fatalText().find("line:4098"), std::string::npos);
}

TEST(Aliases, NumericAndStringNameSpacesAreSeparate) {
    // The same name is a number alias and a string alias. `%hero` uses the number, 10.
    ScriptRun r("mov %0,hero+1:mov $0,hero\nmov %hero,3", "numalias hero,10\nstralias hero,\"勇者\"\n");
    ASSERT_FALSE(r.fatal()) << r.game.fatalText();
    EXPECT_EQ(r.num(0), 11);
    EXPECT_EQ(r.str(0), "勇者");
    EXPECT_EQ(r.num(10), 3);
}

struct ClampCase {
    const char* limit;
    const char* store;
    int result;
};
void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.store; }

class Clamp : public testing::TestWithParam<ClampCase> {};

// `intlimit` takes the variable, the low bound and the high bound. The value is stored first and
// then clamped.
TEST_P(Clamp, AppliesAfterTheStore) {
    ScriptRun r(std::string(GetParam().store), std::string(GetParam().limit) + "\n");
    ASSERT_FALSE(r.fatal()) << r.game.fatalText();
    EXPECT_EQ(r.num(5), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Table, Clamp,
                         testing::Values(ClampCase{"intlimit 5,0,10", "mov %5,20", 10},
                                         ClampCase{"intlimit 5,0,10", "mov %5,-3", 0},
                                         ClampCase{"intlimit 5,10,0", "mov %5,5", 10},
                                         ClampCase{"intlimit 5,0,10", "add %5,7:add %5,7", 10},
                                         ClampCase{"intlimit 5,0,10", "sub %5,30", 0},
                                         ClampCase{"intlimit 5,0,10", "atoi %5,\"99\"", 99},
                                         ClampCase{"intlimit 5,0,-1", "mov %5,99", 99}),
                         [](const auto& i) { return caseName(std::string(i.param.limit) + " " + i.param.store); });

// Which commands apply the intlimit ranges after storing a number: with %5 held at 1000, a clamped
// store leaves 1000, an unclamped one the same value as in a game without the limit.
struct StoreCase {
    const char* statement;
    bool clamped;
};
void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.statement; }

class StoreIntoLimitedVariable : public testing::TestWithParam<StoreCase> {};

// Each statement runs twice, with and without the limit. `defsub param` lets the last row call
// `param`.
TEST_P(StoreIntoLimitedVariable, ClampsOnlyWhereTheCommandDoes) {
    ScriptRun limited(GetParam().statement, "intlimit 5,1000,1000\ndefsub param\n");
    ScriptRun free(GetParam().statement, "defsub param\n");
    ASSERT_FALSE(limited.fatal()) << limited.game.fatalText();
    // If the free run also gave 1000, a clamped store could not be told from an unclamped one.
    ASSERT_NE(free.num(5), 1000);
    EXPECT_EQ(limited.num(5), GetParam().clamped ? 1000 : free.num(5));
}

INSTANTIATE_TEST_SUITE_P(
    Table, StoreIntoLimitedVariable,
    testing::Values(StoreCase{"mov %5,7", true}, StoreCase{"add %5,7", true}, StoreCase{"rnd %5,10", true},
                    StoreCase{"getret %5", true}, StoreCase{"getversion %5", true},
                    StoreCase{"for %5=1 to 0\nnext", true}, StoreCase{"geteffectspeed %5", true},
                    StoreCase{"isdown %5", true}, StoreCase{"getwindowsize %5,%6", true},
                    StoreCase{"lr_trap_value %5", true},
                    StoreCase{"len %5,\"abc\"", false}, StoreCase{"atoi %5,\"99\"", false},
                    StoreCase{"cmp %5,\"b\",\"a\"", false}, StoreCase{"labelexist %5,*start", false},
                    StoreCase{"date %5,%6,%7", false}, StoreCase{"fileexist %5,\"0.txt\"", false},
                    StoreCase{"getcursorpos %5,%6", false},
                    StoreCase{"param 7\ngoto *done\n*param\ngetparam %5\nreturn\n*done", false}),
    [](const auto& i) { return caseName(i.param.statement); });

TEST(GlobalBorder, ResetClearsOnlyLocalVariables) {
    // `reset` runs the body again while %200 < 2. With the default border, %200 and above survive
    // the reset, while %199 and $199 are cleared, so they end as 1 and "a".
    ScriptRun r("inc %200:mov %199,%199+1:mov $199,\"a\"+$199\nif %200<2 reset\nmov %1,%199:mov $1,$199");
    EXPECT_EQ(r.num(200), 2);
    EXPECT_EQ(r.num(1), 1);
    EXPECT_EQ(r.str(1), "a");
}

TEST(GlobalBorder, FirstLineMovesIt) {
    // ";value50" moves the border to 50: %60 survives the reset and counts to 2, while %49 is
    // cleared and ends as 1.
    TestGame g({{"0.txt", ";value50\n" + gameScript("inc %60:mov %49,%49+1\nif %60<2 reset\nmov %1,%49")}});
    g.run();
    EXPECT_EQ(g.num(60), 2);
    EXPECT_EQ(g.num(1), 1);
}

}  // namespace
