/*
 * Implements the header's estimate in two calls: handed() records each device request and the
 * frames it took, and played() projects forward from the last request and clamps the result.
 */
#include "platform/audio_clock.h"

#include <algorithm>

void AudioClock::handed(uint32_t frames, int64_t nowUs) {
    before_ = total_;
    total_ += frames;
    requestUs_ = nowUs;
}

uint64_t AudioClock::played(int64_t nowUs) {
    if (total_ == 0) return reported_;
    const int64_t since = std::max<int64_t>(nowUs - requestUs_, 0);
    const int64_t start = static_cast<int64_t>(before_) - buffer_;
    // With rate 48000, buffer 1024, 4096 frames handed before the last request and 10000 µs since
    // it: moved is 480, start 3072 and the estimate 3552, unless the cap is lower.
    const int64_t moved = since * rate_ / 1000000;
    const int64_t cap = static_cast<int64_t>(total_) - buffer_;
    const int64_t estimate = std::min(start + moved, cap);
    if (estimate > static_cast<int64_t>(reported_)) reported_ = static_cast<uint64_t>(estimate);
    return reported_;
}
