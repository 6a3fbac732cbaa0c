// Where a sound card has got in the audio its callback hands it, for pictures that follow the sound.
// The device asks for its next buffer when it runs low, still holding about one buffer it has not
// played; between two requests it plays on at its rate. So the frames played are those handed before
// the last request less the device's buffer, moved on by the time since that request, never past
// what was handed less that buffer, never backwards.
#pragma once
#include <cstdint>

class AudioClock {
public:
    AudioClock(uint32_t deviceBufferFrames, uint32_t rate) : buffer_(deviceBufferFrames), rate_(rate) {}
    // The callback handed `frames` more at `nowUs` (any steady clock in microseconds).
    void handed(uint32_t frames, int64_t nowUs);
    // The frames of all those handed that the device has played by `nowUs`.
    uint64_t played(int64_t nowUs);

private:
    uint32_t buffer_, rate_;
    uint64_t before_ = 0;      // handed before the last request
    uint64_t total_ = 0;       // handed in all
    int64_t requestUs_ = 0;    // when the last request came
    uint64_t reported_ = 0;    // the last answer: the clock never goes back
};
