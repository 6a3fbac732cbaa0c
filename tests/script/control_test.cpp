// Control flow: subroutines and the shared stack with its limits, loops, line skips, jump marks,
// table jumps, user commands with getparam, and the decode cache meeting a new user command.
#include <gtest/gtest.h>

#include <ostream>

#include "script_test_util.h"
#include "support/case_name.h"

namespace {

// The subroutine runs before `mov %1,1`, so it reads %1 as 0 and sets %2 to 5. `return` then
// resumes with the mov on the call's line.
TEST(Gosub, ReturnsBehindTheCallOnTheSameLine) {
    ScriptRun r("gosub *sub:mov %1,1\ngoto *done\n*sub\nmov %2,%1+5\nreturn\n*done");
    ASSERT_FALSE(r.fatal()) << r.game.fatalText();
    EXPECT_EQ(r.num(1), 1);
    EXPECT_EQ(r.num(2), 5);
}

// `return *after` pops the frame and jumps to the label, so the statement after the gosub never
// runs.
TEST(Gosub, ReturnWithALabelDropsTheFrame) {
    ScriptRun r("gosub *sub\nmov %1,1\n*sub\nreturn *after\n*after\nmov %2,1\nnoreturn");
    ASSERT_TRUE(r.fatal());  // the frame is gone, so noreturn has nothing to drop
    EXPECT_EQ(r.num(1), 0);
    EXPECT_EQ(r.num(2), 1);
    EXPECT_NE(r.game.fatalText().find("noreturnとgosub文が正しく対応していません。"), std::string::npos);
}

// Recursion to a given depth: the 1000th nested gosub works, the 1001st is fatal; a for loop needs
// four entries, so it fails once the depth is above 996.
struct DepthCase {
    // One row per depth: how many nested gosubs are made before `sub` runs, and whether that is
    // fatal.
    int depth;
    const char* sub;  // the statement run at the bottom
    bool fatal;
    const char* message;
};
void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.sub; }

class StackLimit : public testing::TestWithParam<DepthCase> {};

// %1 starts at the depth, and each *down decrements it and calls itself again while it is above 0.
// With 1000, `sub` runs at the bottom with 1000 frames stacked. Each ":return" after a gosub then
// unwinds one level, until control reaches `goto *done` and %2 is set.
TEST_P(StackLimit, IsCheckedBeforeThePush) {
    std::string body = "mov %1," + std::to_string(GetParam().depth) +
                       "\ngosub *down\ngoto *done\n*down\ndec %1\nif %1>0 gosub *down:return\n" + GetParam().sub +
                       "\nreturn\n*done\nmov %2,1";
    ScriptRun r(body);
    EXPECT_EQ(r.fatal(), GetParam().fatal) << r.game.fatalText();
    if (GetParam().fatal) {
        EXPECT_EQ(r.game.fatalCaption(), "スタックエラー");
        EXPECT_NE(r.game.fatalText().find(GetParam().message), std::string::npos) << r.game.fatalText();
    } else {
        EXPECT_EQ(r.num(2), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StackLimit,
    testing::Values(DepthCase{1000, "mov %3,1", false, ""},
                    DepthCase{1000, "gosub *leaf", true, "gosub文のせいでスタックが溢れました。"},
                    DepthCase{996, "for %4=1 to 1:next", false, ""},
                    DepthCase{997, "for %4=1 to 1:next", true, "for文のせいでスタックが溢れました。"}),
    [](const auto& i) { return caseName(std::to_string(i.param.depth) + " deep " + i.param.sub); });

// `message` is matched as a substring of the fatal text.
struct StackFault {
    const char* body;
    const char* message;
};
void PrintTo(const StackFault& c, std::ostream* os) { *os << c.body; }

class StackMismatch : public testing::TestWithParam<StackFault> {};

TEST_P(StackMismatch, IsFatal) {
    ScriptRun r(GetParam().body);
    ASSERT_TRUE(r.fatal());
    EXPECT_EQ(r.game.fatalCaption(), "スタックエラー");
    EXPECT_NE(r.game.fatalText().find(GetParam().message), std::string::npos) << r.game.fatalText();
}

// A `return` that finds a for entry on top gives the "probably from inside a for" text. A `next`
// inside a gosub frame finds no loop. getparam outside a user command is also fatal.
INSTANTIATE_TEST_SUITE_P(
    Table, StackMismatch,
    testing::Values(StackFault{"return", "returnとgosub文が正しく対応していません。"},
                    StackFault{"gosub *s\n*s\nfor %0=1 to 2\nreturn", "おそらくfor文中から"},
                    StackFault{"next", "next文とfor文が正しく対応していません。"},
                    StackFault{"gosub *s\n*s\nnext", "next文とfor文が正しく対応していません。"},
                    StackFault{"break", "break文とfor文が正しく対応していません。"},
                    StackFault{"noreturn", "noreturnとgosub文が正しく対応していません。"},
                    StackFault{"getparam %1", "getparam"}),
    [](const auto& i) { return caseName(i.param.body); });

struct LoopCase {
    const char* header;
    int runs;      // times the body ran
    int finalVar;  // %0 afterwards
};
void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.header; }

class ForLoop : public testing::TestWithParam<LoopCase> {};

// The body counts its runs in %1, and %2 shows that control went on past `next`.
TEST_P(ForLoop, RunsItsBody) {
    ScriptRun r(std::string(GetParam().header) + "\ninc %1\nnext\nmov %2,1");
    ASSERT_FALSE(r.fatal()) << r.game.fatalText();
    EXPECT_EQ(r.num(1), GetParam().runs);
    EXPECT_EQ(r.num(0), GetParam().finalVar);
    EXPECT_EQ(r.num(2), 1);
}

// Traced: from 5 down to 1 in steps of 2 runs at 5, 3 and 1, leaving -1. From 0 to 10 in steps of
// 5 runs at 0, 5 and 10, leaving 15. A loop from 3 to 1 never runs and leaves %0 at its start
// value.
INSTANTIATE_TEST_SUITE_P(Table, ForLoop,
                         testing::Values(LoopCase{"for %0=1 to 3", 3, 4}, LoopCase{"for %0=5 to 1 step -2", 3, -1},
                                         LoopCase{"for %0=3 to 1", 0, 3}, LoopCase{"for %0 = 2 to 2", 1, 3},
                                         LoopCase{"for %0=0 to 10 step 5", 3, 15}),
                         [](const auto& i) { return caseName(i.param.header); });

// The skipped loop pushed no entry, so the scan stops at the first `next`, which belongs to the
// inner loop. Only `mov %6,1` runs before the second `next` fails.
TEST(ForLoop, SkippedLoopContinuesBehindTheFirstNext) {
    ScriptRun r("for %0=3 to 1\nfor %1=1 to 2\nmov %5,1\nnext\nmov %6,1\nnext\nmov %7,1");
    // The skip stops at the inner `next`; then the outer `next` finds no loop.
    ASSERT_TRUE(r.fatal());
    EXPECT_EQ(r.num(5), 0);
    EXPECT_EQ(r.num(6), 1);
}

// A plain break keeps %0 at the value it had, and `break *out` jumps to the label. The final
// return proves that no loop entry was left behind.
TEST(ForLoop, BreakLeavesTheLoop) {
    ScriptRun r("for %0=1 to 10\nif %0==3 break\nnext\nmov %1,%0\nfor %0=1 to 10\nif %0==2 break *out\nnext\n*out\nmov %2,%0\nreturn");
    EXPECT_EQ(r.num(1), 3);
    EXPECT_EQ(r.num(2), 2);
    EXPECT_NE(r.game.fatalText().find("returnとgosub文が正しく対応していません。"), std::string::npos)
        << "break emptied the stack";
}

// Traced: `skip 2` lands on `mov %2,1`. The if line then sets %9 and steps back to that line. On
// the second pass the if is false, so the last line runs once.
TEST(Skip, MovesByWholeLines) {
    ScriptRun r("mov %9,0\nskip 2\nmov %1,1\nmov %2,1\nif %9==0 mov %9,1:skip -1\nmov %3,%3+1");
    // skip 2 skips one line; skip -1 goes back to the previous line once.
    ASSERT_FALSE(r.fatal()) << r.game.fatalText();
    EXPECT_EQ(r.num(1), 0);
    EXPECT_EQ(r.num(2), 1);
    EXPECT_EQ(r.num(3), 1);
}

TEST(Skip, PastTheEndIsFatal) {
    ScriptRun r("skip 1000");  // past the 100 slot line ends too
    EXPECT_NE(r.game.fatalText().find("SKIPがスクリプトの範囲を飛び出しました。"), std::string::npos);
}

// `jumpf` passes over `mov %1,1` to the `~` line. `jumpb` returns there until %2 reaches 3.
TEST(JumpMarks, ForwardAndBack) {
    ScriptRun r("jumpf\nmov %1,1\n~mov %2,%2+1\nif %2<3 jumpb\nmov %3,1");
    ASSERT_FALSE(r.fatal()) << r.game.fatalText();
    EXPECT_EQ(r.num(1), 0);
    EXPECT_EQ(r.num(2), 3);
    EXPECT_EQ(r.num(3), 1);
}

TEST(JumpMarks, MissingMarkIsFatal) {
    ScriptRun r("jumpf");
    EXPECT_NE(r.game.fatalText().find("jumpf命令が~を見つけられませんでした。"), std::string::npos);
}

// The index counts from 0, so 1 selects *b.
TEST(Tablegoto, JumpsToTheNthLabel) {
    ScriptRun r("tablegoto 1,*a,*b,*c\n*a\nmov %1,1\nend\n*b\nmov %1,2\nend\n*c\nmov %1,3");
    EXPECT_EQ(r.num(1), 2);
}

// Traced: $0 gets "text" and %1 gets the value 8. `i%2` gets 5, the number of the variable passed,
// and `s%3` gets 3. A label argument arrives as its text, "*there".
TEST(UserCommand, GetparamForms) {
    ScriptRun r("mov %5,7:mov $3,\"x\"\nmycmd \"text\",%5+1,%5,$3,*there:mov %20,1\ngoto *done\n"
                "*mycmd\ngetparam $0,%1,i%2,s%3,$4\nreturn\n*done",
                "defsub mycmd\n");
    ASSERT_FALSE(r.fatal()) << r.game.fatalText();
    EXPECT_EQ(r.str(0), "text");
    EXPECT_EQ(r.num(1), 8);
    EXPECT_EQ(r.num(2), 5) << "the variable's number";
    EXPECT_EQ(r.num(3), 3);
    EXPECT_EQ(r.str(4), "*there");
    EXPECT_EQ(r.num(20), 1) << "return continues behind the call's arguments";
}

// `i%` requires the caller to pass a number variable, and a literal 5 is refused.
TEST(UserCommand, GetparamChecksTheCallersArguments) {
    ScriptRun r("mycmd 5\n*mycmd\ngetparam i%1\nreturn", "defsub mycmd\n");
    EXPECT_NE(r.game.fatalText().find("数字変数があるべきところで数字変数がありません"), std::string::npos);
}

// `inc %1` calls *inc, whose getparam only reads %1, so %1 stays 0. `_inc %2` uses the built-in
// command.
TEST(UserCommand, OverridesTheBuiltInAndUnderscoreReachesIt) {
    ScriptRun r("inc %1\n_inc %2\ngoto *done\n*inc\ngetparam %9\nmov %3,1\nreturn\n*done", "defsub inc\n");
    EXPECT_EQ(r.num(1), 0);
    EXPECT_EQ(r.num(2), 1);
    EXPECT_EQ(r.num(3), 1);
}

// A statement decoded as the built-in command becomes the user command once one of its name exists.
TEST(UserCommand, DefinedLaterTakesOverARememberedStatement) {
    // The first pass runs the built-in inc (%1=1) and then defines the user command. The second
    // pass must call *inc even though the statement was remembered as the built-in.
    ScriptRun r("for %0=1 to 2\ninc %1\nif %0==1 defsub inc\nnext\ngoto *done\n*inc\ngetparam %9\nadd %2,1\nreturn\n*done");
    ASSERT_FALSE(r.fatal()) << r.game.fatalText();
    EXPECT_EQ(r.num(1), 1);
    EXPECT_EQ(r.num(2), 1);
}

// Each level makes one nested call while %1 > 0, so the start value is the number of nested calls.
TEST(UserCommand, TheThousandAndFirstNestedCallIsFatal) {
    for (int calls : {1000, 1001}) {
        ScriptRun r("mov %1," + std::to_string(calls) + "\ndown\nmov %2,1\ngoto *done\n*down\ndec %1\nif %1>0 down\nreturn\n*done",
                    "defsub down\n");
        EXPECT_EQ(r.fatal(), calls == 1001) << r.game.fatalText();
        if (calls == 1001) EXPECT_NE(r.game.fatalText().find("defsub文のせいでスタックが溢れました。"), std::string::npos);
        else EXPECT_EQ(r.num(2), 1);
    }
}

// A leading '_' is what reaches the built-in command, so a user command cannot be named that way.
TEST(UserCommand, NameWithUnderscoreIsRefused) {
    ScriptRun r("", "defsub _x\n");
    EXPECT_NE(r.game.fatalText().find("defsubサブルーチンの一文字目に_は使えません。"), std::string::npos);
}

// Traced: %300 counts to 2 across the reset, while %5 starts over at 0 after it, so %6 ends at 1.
TEST(Reset, ClearsLocalVariablesOnly) {
    ScriptRun r("inc %300\nmov %5,%5+1\nif %300<2 reset\nmov %6,%5");
    EXPECT_EQ(r.num(300), 2);
    EXPECT_EQ(r.num(6), 1);
}

// The labels are stored without their '*'. For pretextgosub only the active flag is checked.
TEST(Hooks, LabelsAreRecorded) {
    ScriptRun r("textgosub *t\npretextgosub *p\nloadgosub *l\nrgosub *r");
    EXPECT_EQ(r.game.e().exec.textgosub.label, "t");
    EXPECT_TRUE(r.game.e().exec.pretextgosub.active);
    EXPECT_EQ(r.game.e().exec.loadgosub.label, "l");
    EXPECT_EQ(r.game.e().exec.rgosub.label, "r");
}

}  // namespace
