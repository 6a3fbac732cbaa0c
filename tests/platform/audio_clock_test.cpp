// The sound card's place in the audio handed to it, from the requests of a fake device with
// 1024-frame buffers at 44.1 kHz: one buffer behind what was handed before the last request, moving
// on with time, never past what the device holds, never backwards.
#include <gtest/gtest.h>

#include "platform/audio_clock.h"

namespace {

constexpr uint32_t kBuffer = 1024, kRate = 44100;
constexpr int64_t kBufferUs = int64_t{kBuffer} * 1000000 / kRate;  // 23219 us

TEST(AudioClock, NothingPlayedBeforeTheFirstBufferIsHeard) {
    AudioClock c(kBuffer, kRate);
    EXPECT_EQ(c.played(0), 0u);
    c.handed(kBuffer, 1000);
    EXPECT_EQ(c.played(1000), 0u);
    // The first buffer is what the device holds: it is heard as the device asks for the next.
    EXPECT_EQ(c.played(1000 + kBufferUs / 2), 0u);
}

TEST(AudioClock, FollowsTheRequestsAndMovesOnBetweenThem) {
    AudioClock c(kBuffer, kRate);
    struct Step {
        int64_t atUs;
        uint64_t played;
    };
    // Requests every buffer's length; the device plays the buffer handed the time before.
    for (int n = 0; n < 4; ++n) c.handed(kBuffer, n * kBufferUs);
    const int64_t last = 3 * kBufferUs;  // 4096 frames handed, 3072 before the last request
    const Step steps[] = {
        {last, 2048},                                  // the buffer before the last is playing
        {last + 10000, 2048 + 441},                    // 10 ms later
        {last + kBufferUs - 1, 3071},                  // just before the next request
        {last + 5 * kBufferUs, 3072},                  // a late request: no further than the device holds
    };
    for (const Step& s : steps) EXPECT_EQ(c.played(s.atUs), s.played) << s.atUs;
}

TEST(AudioClock, AShortBufferIsHeardNoFurtherThanHanded) {
    AudioClock c(kBuffer, kRate);
    c.handed(kBuffer, 0);
    c.handed(kBuffer, kBufferUs);
    EXPECT_EQ(c.played(2 * kBufferUs - 1000), 979u);
    c.handed(256, 2 * kBufferUs);  // 2048 handed before it, the device holding 1024 of them
    EXPECT_EQ(c.played(2 * kBufferUs), 1024u);
    EXPECT_EQ(c.played(2 * kBufferUs + 10000), 1280u) << "2304 handed, less the device's 1024";
}

TEST(AudioClock, NeverGoesBack) {
    AudioClock c(kBuffer, kRate);
    c.handed(kBuffer, 0);
    c.handed(kBuffer, kBufferUs);
    EXPECT_EQ(c.played(kBufferUs + 20000), 882u);
    // A reader whose time was taken before another's gets no earlier answer.
    EXPECT_EQ(c.played(kBufferUs + 10000), 882u);
    EXPECT_EQ(c.played(kBufferUs + 21000), 926u);
}

}  // namespace
