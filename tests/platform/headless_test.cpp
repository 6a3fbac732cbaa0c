// The headless backend: the virtual clock and the scripted input.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"

namespace {

// Takes every event pollEvent releases at the current clock and player state, stopping at the
// first false.
std::vector<Event> drain(HeadlessPlatform& p) {
    std::vector<Event> out;
    Event ev;
    while (p.pollEvent(ev)) out.push_back(ev);
    return out;
}

TEST(HeadlessInput, RejectsLinesItCannotUnderstand) {
    const char* bad[] = {"click 10", "key Hyper", "wheel", "answer maybe", "@abc click", "@100", "jump 1 2",
                         "move 1 two",
                         // Numbers the event cannot hold, and times before the start of the clock.
                         "click 1 2147483648", "move -2147483649 0", "wheel 99999999999", "menu -99999999999",
                         "key F13", "key F99999999999999999999", "wait 9223372036854775808", "wait -1",
                         "@-5 click", "@99999999999999999999 click"};
    for (const char* line : bad) {
        HeadlessPlatform p;
        std::string error;
        EXPECT_FALSE(p.loadInput(line, error)) << line;
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    }
    HeadlessPlatform p;
    std::string error;
    // Whole-line comments, trailing comments and blank lines are skipped, but a # inside quotes
    // stays part of the text.
    EXPECT_TRUE(p.loadInput("# a comment\n\nclick 1 2   # trailing\ntext \"a # b\"\nkey F12\nkey q\n", error)) << error;
}

TEST(HeadlessInput, EventsWaitForThePlayerWaitUnlessTimed) {
    HeadlessPlatform p;
    std::string error;
    ASSERT_TRUE(p.loadInput("@50 click 3 4\nclick 7 8\nwait 100\nkey Return\n", error));
    EXPECT_TRUE(drain(p).empty()) << "nothing is due at 0 ms and nobody waits";
    p.sleepMs(50);
    std::vector<Event> timed = drain(p);
    // A click arrives as three events, with the mouse-up last and carrying the script's
    // coordinates.
    ASSERT_EQ(timed.size(), 3u);
    EXPECT_EQ(timed[2].type, EventType::MouseUp);
    EXPECT_EQ(timed[2].x, 3);
    EXPECT_TRUE(drain(p).empty()) << "the untimed click waits for a wait of the engine";
    p.awaitPlayer(AwaitKind::Click);
    std::vector<Event> click = drain(p);
    ASSERT_EQ(click.size(), 3u);
    EXPECT_EQ(click[2].y, 8);
    p.awaitPlayer(AwaitKind::Click);
    // The wait counts from the moment it is reached, at clock 50, so the key is due at 150: after
    // 99 ms it is still held, then the last millisecond releases it as two events.
    EXPECT_TRUE(drain(p).empty()) << "`wait 100` holds the key back";
    p.sleepMs(99);
    EXPECT_TRUE(drain(p).empty());
    p.sleepMs(1);
    std::vector<Event> key = drain(p);
    ASSERT_EQ(key.size(), 2u);
    EXPECT_EQ(key[0].key, KeyReturn);
    EXPECT_THROW(p.awaitPlayer(AwaitKind::Click), RunEnd) << "the input has run out";
}

// A wait as long as the clock can count, met when the clock has moved, holds the next line back for
// good instead of running past the end of the clock's range.
TEST(HeadlessInput, TheLongestWaitNeverEnds) {
    HeadlessPlatform p;
    std::string error;
    // With the clock at 100 after the timed click, 100 plus the largest 64-bit wait would
    // overflow; the wait must instead hold the last click back indefinitely.
    ASSERT_TRUE(p.loadInput("@100 click\nwait 9223372036854775807\nclick\n", error)) << error;
    p.sleepMs(100);
    EXPECT_EQ(drain(p).size(), 3u);
    p.awaitPlayer(AwaitKind::Click);
    p.sleepMs(1000);
    EXPECT_TRUE(drain(p).empty());
}

TEST(HeadlessInput, HeldKeysAndTheTimeLimit) {
    HeadlessPlatform p;
    std::string error;
    ASSERT_TRUE(p.loadInput("keydown Control\nclick\nkeyup Control\nclick\n", error));
    p.setMaxMs(1000);
    p.awaitPlayer(AwaitKind::Click);
    // Held state follows the lines already released, before any of their events is polled.
    EXPECT_TRUE(p.keyHeld(KeyControl));
    drain(p);
    p.awaitPlayer(AwaitKind::Click);
    EXPECT_FALSE(p.keyHeld(KeyControl));
    // Waiting for the player moved the clock by nothing, so 999 ms stays under the 1000 ms limit
    // and the next millisecond reaches it.
    p.sleepMs(999);
    try {
        p.sleepMs(1);
        FAIL() << "the time limit did not end the run";
    } catch (const RunEnd& end) {
        EXPECT_EQ(end.reason, "time-limit");
    }
}

TEST(HeadlessInput, MessageBoxesTakeAnswers) {
    HeadlessPlatform p;
    std::string error;
    ASSERT_TRUE(p.loadInput("answer no\n", error));
    EXPECT_EQ(p.messageBox("c", "t", BoxButtons::YesNo, BoxIcon::Question), BoxAnswer::No);
    EXPECT_EQ(p.messageBox("c", "t", BoxButtons::Ok, BoxIcon::Info), BoxAnswer::Ok) << "an OK box needs no answer";
    // The only answer was used by the first Yes/No box, so a second Yes/No box ends the run.
    EXPECT_THROW(p.messageBox("c", "t", BoxButtons::YesNo, BoxIcon::Question), RunEnd);
}

}  // namespace
