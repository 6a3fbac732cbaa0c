// Click traps of every kind, stop and resume, the timer trap and lr_trap_value, on the virtual clock.
#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/test_game.h"

namespace {

using Files = std::map<std::string, std::string>;

// Arms `trap`, then waits 1000 ms while the input arrives; *hit records the time it fired.
std::string trapGame(const std::string& trap) {
    // The script records the timer in %1 only when the trap jumps to *hit; if it never fires, %1
    // keeps its initial 0 and the script ends after the wait.
    return "*define\ngame\n*start\nresettimer\n" + trap +
           " *hit\nwait 1000\nend\n*hit\ngettimer %1\nend\n";
}

// One row of the table: the trap command, the timed replay input (`@700` sends the click at 700
// ms), and whether the trap should jump.
struct TrapCase {
    const char* trap;
    const char* input;
    bool fires;
};
// Test names and failure messages show the trap and the input together.
void PrintTo(const TrapCase& c, std::ostream* os) { *os << c.trap << " / " << c.input; }

class ClickTrapKinds : public ::testing::TestWithParam<TrapCase> {};

TEST_P(ClickTrapKinds, FireOnTheirClicksOnly) {
    const TrapCase& c = GetParam();
    TestGame g(Files{{"0.txt", trapGame(c.trap)}});
    EXPECT_EQ(g.run(c.input), "end");
    if (c.fires) EXPECT_GE(g.num(1), 1000) << c.trap << " / " << c.input;  // checked after the wait
    else EXPECT_EQ(g.num(1), 0) << c.trap << " / " << c.input;
}

// trap fires on a left click only, r_trap on a right click only, and lr_trap on both; only the
// variants ending in 2 also fire on the menu input used here.
INSTANTIATE_TEST_SUITE_P(Traps, ClickTrapKinds,
                         ::testing::Values(TrapCase{"trap", "@700 click", true},
                                           TrapCase{"trap", "@700 rclick", false},
                                           TrapCase{"trap", "@700 menu 40006", false},
                                           TrapCase{"lr_trap", "@700 click", true},
                                           TrapCase{"lr_trap", "@700 rclick", true},
                                           TrapCase{"r_trap", "@700 click", false},
                                           TrapCase{"r_trap", "@700 rclick", true},
                                           TrapCase{"trap2", "@700 menu 40006", true},
                                           TrapCase{"lr_trap2", "@700 menu 40006", true},
                                           TrapCase{"lr_trap2", "@700 rclick", true}),
                         [](const auto& i) { return caseName(std::string(i.param.trap) + " " + i.param.input); });

// The trap is stopped before the click at 700 ms, so the wait runs to its end; resettimer and wait
// 10 make %3 = 10, and a held click fires at the resume with the timer also at 10.
const char* stopResumeGame =
    "*define\ngame\n*start\ntrap *hit\ntrap stop\nwait 1000\nresettimer\nwait 10\ngettimer %3\n"
    "trap resume\nend\n*hit\ngettimer %1\nend\n";

TEST(ClickTrap, ClickWhileStoppedFiresAtResume) {
    TestGame g(Files{{"0.txt", stopResumeGame}});
    EXPECT_EQ(g.run("@700 click"), "end");
    EXPECT_EQ(g.num(3), 10);  // the stopped trap let the script go on
    EXPECT_EQ(g.num(1), 10);  // and fired at the resume
}

TEST(ClickTrap, ResumeWithoutClickOnlyRearms) {
    TestGame g(Files{{"0.txt", stopResumeGame}});
    EXPECT_EQ(g.run(""), "end");
    EXPECT_EQ(g.num(3), 10);
    EXPECT_EQ(g.num(1), 0);
    // With no click held while stopped, resume returns the trap to Armed.
    EXPECT_EQ(g.e().traps.clickState, TrapState::Armed);
}

TEST(ClickTrap, OffClearsIt) {
    TestGame g(Files{{"0.txt", "*define\ngame\n*start\ntrap *hit\ntrap off\nwait 1000\nend\n*hit\ngettimer %1\nend\n"}});
    EXPECT_EQ(g.run("@700 click"), "end");
    EXPECT_EQ(g.num(1), 0);
}

// The timer trap is checked only between statements; the loop runs statements at least every 10
// ms, so it fires between 300 and 311 ms.
TEST(TimerTrap, FiresAfterItsTimeBetweenStatements) {
    TestGame g(Files{{"0.txt", "*define\ngame\n*start\nresettimer\ntimertrap *hit, 300\n*loop\nwait 10\ngoto *loop\n"
                          "*hit\ngettimer %1\nend\n"}});
    EXPECT_EQ(g.run(""), "end");
    EXPECT_GE(g.num(1), 300);
    EXPECT_LT(g.num(1), 312);
}

// The 100 ms run out during the stopped wait of 500 ms; the trap fires only at the resume, when
// the timer reads 10.
TEST(TimerTrap, StoppedFiresAtResume) {
    TestGame g(Files{{"0.txt", "*define\ngame\n*start\ntimertrap *hit, 100\ntimertrap stop\nwait 500\nresettimer\n"
                          "wait 10\ngettimer %3\ntimertrap resume\nend\n*hit\ngettimer %1\nend\n"}});
    EXPECT_EQ(g.run(""), "end");
    EXPECT_EQ(g.num(3), 10);
    EXPECT_EQ(g.num(1), 10);
}

// Worked example: the right click at 700 ms sets %5 to -1; the left click at 1100 sets %6 to 1,
// and the right click at 1200 does not overwrite it because the variable takes only one click.
TEST(LrTrapValue, ReceivesTheNextClickOnce) {
    TestGame g(Files{{"0.txt", "*define\ngame\n*start\nlr_trap_value %5\nwait 500\nlr_trap_value %6\nwait 500\nend\n"}});
    EXPECT_EQ(g.run("@700 rclick\n@1100 click\n@1200 rclick"), "end");
    EXPECT_EQ(g.num(5), -1);
    EXPECT_EQ(g.num(6), 1);
}

TEST(TrapErrors, BadKeywordsAreFatal) {
    TestGame a(Files{{"0.txt", "*define\ngame\n*start\ntrap later\nend\n"}});
    EXPECT_EQ(a.run(), "fatal");
    EXPECT_EQ(a.fatalCaption(), "エラー");
    EXPECT_NE(a.fatalText().find("trap命令のパラメータは"), std::string::npos);
    TestGame b(Files{{"0.txt", "*define\ngame\n*start\ntimertrap soon\nend\n"}});
    EXPECT_EQ(b.run(), "fatal");
    EXPECT_NE(b.fatalText().find("timertrap命令の第一パラメータは"), std::string::npos);
}

}  // namespace
