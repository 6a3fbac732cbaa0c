// Conditions of if / notif: every comparison, strings, `&` chains, the file and label logs.
#include <gtest/gtest.h>

#include <ostream>

#include "script_test_util.h"
#include "script/reader.h"
#include "support/case_name.h"

namespace {

// One row of the condition table. A chain of `&` tests can run neither branch: with %1=1 and %2=2,
// "%1==1 && %2==3" has one true test and one false test, so `if` skips its line and so does
// `notif`.
struct ConditionCase {
    const char* condition;
    bool ifRuns;     // whether `if` runs the rest of the line: every test true
    bool notifRuns;  // whether `notif` does: every test false
};
// gtest calls this to print the parameter, so a failing row is shown by its condition text.
void PrintTo(const ConditionCase& c, std::ostream* os) { *os << c.condition; }

class Condition : public testing::TestWithParam<ConditionCase> {};

TEST_P(Condition, DecidesTheRestOfTheLine) {
    std::string c = GetParam().condition;
    ScriptRun r("mov %1,1:mov %2,2:mov $1,\"abc\":mov $2,\"abd\"\nif " + c + " mov %10,1:mov %11,1\nnotif " + c +
                " mov %12,1\nmov %13,1");
    ASSERT_FALSE(r.fatal()) << r.game.fatalText();
    EXPECT_EQ(r.num(10), GetParam().ifRuns ? 1 : 0);
    EXPECT_EQ(r.num(11), GetParam().ifRuns ? 1 : 0) << "the whole rest of the line";
    EXPECT_EQ(r.num(12), GetParam().notifRuns ? 1 : 0);
    EXPECT_EQ(r.num(13), 1) << "the next line always runs";
}

// The strings compare byte by byte: "abc" < "abd" because 'c' < 'd', so "$2 <= $1" is false. `+`
// joins strings before they are compared. A fresh run has logged no files, so the fchk row expects
// false.
INSTANTIATE_TEST_SUITE_P(
    Table, Condition,
    testing::Values(ConditionCase{"%1=1", true, false}, ConditionCase{"%1==2", false, true}, ConditionCase{"%1!=2", true, false},
                    ConditionCase{"%1<>1", false, true}, ConditionCase{"%2>1", true, false}, ConditionCase{"%2>2", false, true},
                    ConditionCase{"%2>=2", true, false}, ConditionCase{"%1<2", true, false}, ConditionCase{"%1<1", false, true},
                    ConditionCase{"%1<=0", false, true}, ConditionCase{"%1<=1", true, false}, ConditionCase{"%1+1 == %2", true, false},
                    ConditionCase{"$1==\"abc\"", true, false}, ConditionCase{"$1 < $2", true, false}, ConditionCase{"$2 <= $1", false, true},
                    ConditionCase{"$1+\"d\" = \"abcd\"", true, false}, ConditionCase{"%1==1 & %2==2", true, false},
                    ConditionCase{"%1==1 && %2==3", false, false}, ConditionCase{"%1==0 & %2==2", false, false},
                    ConditionCase{"%1==0 & %2==0", false, true},
                    ConditionCase{"lchk *start", true, false}, ConditionCase{"lchk *never", false, true},
                    ConditionCase{"fchk \"bg\\a.bmp\"", false, true}),
    [](const auto& i) { return caseName(i.param.condition); });

// With %1=2, the first line has both tests false, so it runs. The second line's second test is
// true and the third line's first test is true, so neither of those runs.
TEST(Condition, NotifNeedsEveryTestFalse) {
    ScriptRun r("mov %1,2\nnotif %1==1 & %1==3 mov %10,1\nnotif %1==1 & %1==2 mov %11,1\nnotif %1==2 & %1==3 mov %12,1");
    EXPECT_EQ(r.num(10), 1);
    EXPECT_EQ(r.num(11), 0);
    EXPECT_EQ(r.num(12), 0);
}

TEST(Condition, LaterTestsAreNotReadOnceDecided) {
    ScriptRun r("if 1==2 & 1/0 == 1 mov %10,1\nmov %11,1");
    ASSERT_FALSE(r.fatal()) << r.game.fatalText();
    EXPECT_EQ(r.num(11), 1);
}

// Conditions that run again and again are decided from what was remembered of them; they must decide
// as they do when every test is read afresh, stop at the deciding test and still report a fault.
TEST(Condition, RepeatedChainsDecideAsWhenReadAfresh) {
    // Traced over %0=1..6: %10 counts only %0=4, which gives 1. %11 runs for %0=3..6 and adds 11
    // each time, which gives 44. %12 counts the even values 2, 4 and 6, which gives 3. %13 counts
    // %0=2..5, because 12/5=2 is not above 2 and %0=6 stops at `%0 < 6` before dividing by zero.
    // The last loop counts %0=1 in %14 and then divides by zero at %0=2.
    const std::string loop =
        "for %0=1 to 6\n"
        "if %0>2 & %0<5 && %0 <> 3 add %10,1\n"
        "notif %0=1 & %0=2 add %11,1:add %11,10\n"
        "if %0 > 0 & lchk *start & %0 mod 2 == 0 add %12,1\n"
        "if %0 < 6 & 12/(6-%0) > 2 add %13,1\n"
        "next\n"
        "for %0=1 to 3\nif %0>0 & 6/(2-%0) > 0 add %14,1\nnext";
    // The run is repeated with the decode cache switched off, so that both runs must give the same
    // counts and the same fault.
    for (bool cacheOff : {false, true}) {
        TestGame g({{"0.txt", gameScript(loop)}});
        g.e().decoded.disabled = cacheOff;
        g.run();
        EXPECT_EQ(g.num(10), 1) << cacheOff;
        EXPECT_EQ(g.num(11), 44) << cacheOff;
        EXPECT_EQ(g.num(12), 3) << cacheOff;
        EXPECT_EQ(g.num(13), 4) << cacheOff;
        EXPECT_EQ(g.num(14), 1) << cacheOff;
        EXPECT_EQ(g.fatalCaption(), "０除算エラー") << cacheOff;
    }
}

// Every comparison, decided a second time from what was remembered of the test: numbers and
// variables are kept with the test itself, longer expressions as programs.
TEST(Condition, RememberedTestsDecideAsWhenReadAfresh) {
    // "2 > %1*3" compares 2 with 3 and is false; "-1 < %1" is true because %1 is 1.
    const ConditionCase cases[] = {
        {"%1=1", true, false},   {"%1==2", false, true},      {"%1!=2", true, false},     {"%1<>1", false, true},
        {"%2>1", true, false},   {"%2>2", false, true},       {"%2>=2", true, false},     {"%2>=3", false, true},
        {"%1<2", true, false},   {"%1<1", false, true},       {"%1<=0", false, true},     {"%1<=1", true, false},
        {"3 >= 3", true, false}, {"%1+1 == %2", true, false}, {"2 > %1*3", false, true}, {"-1 < %1", true, false},
    };
    // The loop runs each line twice, so the second pass is decided from the remembered test. A
    // true test gives 2 in one counter and 0 in the other.
    for (const ConditionCase& c : cases) {
        for (bool cacheOff : {false, true}) {
            std::string cond = c.condition;
            TestGame g({{"0.txt", gameScript("mov %1,1:mov %2,2\nfor %20=1 to 2\nif " + cond + " add %10,1\nnotif " + cond +
                                             " add %11,1\nnext")}});
            g.e().decoded.disabled = cacheOff;
            g.run();
            EXPECT_EQ(g.num(10), c.ifRuns ? 2 : 0) << cond << " " << cacheOff;
            EXPECT_EQ(g.num(11), c.notifRuns ? 2 : 0) << cond << " " << cacheOff;
        }
    }
}

// The script spells the name with capitals and '/', unlike the logged key, yet the test expects
// fchk to find it.
TEST(Condition, FileLogTestUsesTheLog) {
    TestGame g({{"0.txt", gameScript("if fchk \"BG/A.bmp\" mov %10,1")}});
    g.e().fileLog.insert(fileLogKey("bg\\a.bmp"));
    // The log is kept across the start; the engine fills it as files are loaded.
    g.run();
    EXPECT_EQ(g.num(10), 1);
}

// `body` runs after *start and `define` in the define block. `message` only has to appear
// somewhere in the fatal text.
struct ConditionError {
    const char* body;
    const char* define;
    const char* message;
};
void PrintTo(const ConditionError& c, std::ostream* os) { *os << c.message; }

class ConditionFault : public testing::TestWithParam<ConditionError> {};

TEST_P(ConditionFault, IsFatal) {
    ScriptRun r(GetParam().body, GetParam().define);
    ASSERT_TRUE(r.fatal());
    EXPECT_EQ(r.game.fatalCaption(), "エラー");
    EXPECT_NE(r.game.fatalText().find(GetParam().message), std::string::npos) << r.game.fatalText();
}

// '#' and '!' are not comparison operators, and a numalias name on the left is refused. fchk and
// lchk are refused in the define block.
INSTANTIATE_TEST_SUITE_P(
    Table, ConditionFault,
    testing::Values(ConditionError{"if %0 # 1 mov %1,1", "", "if条件式が間違っています。"},
                    ConditionError{"if %0 ! 1 mov %1,1", "", "if条件式が間違っています。"},
                    ConditionError{"if flag==1 mov %1,1", "numalias flag,1\n", "if条件式が間違っています。"},
                    ConditionError{"", "if fchk \"a.bmp\" mov %1,1\n", "fchk条件式は、定義ブロックでは使えません。"},
                    ConditionError{"", "if lchk *start mov %1,1\n", "lchk条件式は、定義ブロックでは使えません。"}),
    [](const auto& i) { return caseName(std::string(i.param.body) + " " + i.param.define); });

}  // namespace
