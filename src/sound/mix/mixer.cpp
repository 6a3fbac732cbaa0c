// The mixer: float accumulation of every playing sound, block by block, blocks ending on 5 ms of
// output so that the sound thread's steps fall on the same frames in every run.
#include "sound/mix/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A 5 ms block is 220 or 221 frames, so a block that ends on a boundary always fits in acc_ and
// tmp_.
constexpr int kBlock = 256;  // more than the 220.5 frames of 5 ms

bool valid(int c) { return c >= 0 && c < kWaveChannels; }

// The first output frame at or after `ms` of output.
uint64_t frameAtMs(uint64_t ms) { return (ms * kMixRate + 999) / 1000; }

}  // namespace

// level counts hundredths of a decibel: 10^(level/2000) gives about 0.50 for -600 and 0.1 for
// -2000. -9999 and below is silence, and 0 and above is full gain.
float gainOfLevel(int level) {
    if (level <= -9999) return 0.0f;
    if (level >= 0) return 1.0f;
    return static_cast<float>(std::pow(10.0, level / 2000.0));
}

void mixedToSamples(const float* a, int16_t* out, int count) {
    int i = 0;
#if defined(__SSE2__)
    // Eight at a time by the same rounding as lrint. The clamp lets a NaN through, as std::clamp
    // does; its conversion's low 16 bits are 0, as lrint's are.
    const __m128 lo = _mm_set1_ps(-32768.0f), hi = _mm_set1_ps(32767.0f);
    for (; i + 8 <= count; i += 8) {
        __m128i first = _mm_cvtps_epi32(_mm_min_ps(hi, _mm_max_ps(lo, _mm_loadu_ps(a + i))));
        __m128i second = _mm_cvtps_epi32(_mm_min_ps(hi, _mm_max_ps(lo, _mm_loadu_ps(a + i + 4))));
        // Shifting left and then arithmetically right by 16 sign-extends the low 16 bits, so the
        // saturating pack keeps exactly those bits, as the scalar cast does.
        first = _mm_srai_epi32(_mm_slli_epi32(first, 16), 16);
        second = _mm_srai_epi32(_mm_slli_epi32(second, 16), 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(first, second));
    }
#endif
    // Handles the remainder, and every sample without SSE2: clamp to the int16 range, then round
    // with lrint.
    for (; i < count; ++i) out[i] = static_cast<int16_t>(std::lrint(std::clamp(a[i], -32768.0f, 32767.0f)));
}

// Attenuation maps 25 hundredths of a decibel per step: 40 gives -1000, about 0.316 gain, and 100
// or more is silence.
int levelOfAttenuation(int a) { return a >= 100 ? -9999 : -25 * std::max(a, 0); }

Mixer::Mixer() : acc_(new float[2 * kBlock]), tmp_(new float[2 * kBlock]) {}

void Mixer::pull(int16_t* out, int frames) {
    // The lock is held for the whole pull, so control calls take effect between pulls, never
    // inside a block.
    std::lock_guard<std::mutex> g(lock_);
    while (frames > 0) {
        // Up to the next 5 ms boundary of output time, where the sound thread steps.
        uint64_t nextMs = frames_ * 1000 / kMixRate + 1;
        while (nextMs % 5 != 0) ++nextMs;
        // nextMs is the next multiple of 5 ms strictly after frames_. At frames_ = 0 that is 5 ms,
        // or frame 221. At frames_ = 221, the division gives 5 and the +1 makes 6, which rounds up
        // to 10 ms, frame 441, for a 220-frame block.
        int n = static_cast<int>(std::min<uint64_t>(frameAtMs(nextMs) - frames_, static_cast<uint64_t>(frames)));
        n = std::min(n, kBlock);
        mixBlock(acc_.get(), n);
        mixedToSamples(acc_.get(), out, 2 * n);
        out += 2 * n;
        frames -= n;
        frames_ += static_cast<uint64_t>(n);
        // The step runs only when a block ends exactly on the boundary; a pull that stops short
        // leaves it to the next pull.
        if (frames_ == frameAtMs(nextMs)) soundThreadStep(static_cast<uint32_t>(nextMs));
    }
}

void Mixer::mixBlock(float* acc, int frames) {
    // acc holds int16 units: channel samples are added as int16 values times gain, and stream
    // floats times 32767.
    std::memset(acc, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
    for (int c = 0; c < kWaveChannels; ++c) {
        Channel& ch = ch_[c];
        if (!ch.playing) continue;
        // A channel started by a hand-over earlier in this block begins at that frame; the offset
        // applies to one block only.
        int from = ch.blockOffset;
        ch.blockOffset = 0;
        if (from < frames) mixChannel(c, acc + 2 * from, frames - from);
    }
    float* t = tmp_.get();
    for (Stream& s : streams_) {
        if (!s.s || s.paused) continue;
        // tmp_ holds one stream's frames at a time, and only the got frames are added.
        int got = s.s->read(t, frames);
        const float g = s.gain * 32767.0f;
        for (int i = 0; i < 2 * got; ++i) acc[i] += t[i] * g;
        if (got < frames) s.s.reset();  // the end: a finished stream plays no more
    }
}

void Mixer::mixChannel(int c, float* acc, int frames) {
    Channel& ch = ch_[c];
    // An empty or missing pcm ends the channel even when it loops, since a loop needs len > 0.
    const size_t len = ch.pcm ? ch.pcm->frames() : 0;
    int done = 0;
    while (done < frames && ch.playing) {
        if (ch.pos >= len) {
            if (ch.loop && len > 0) {
                ch.pos = 0;
                continue;
            }
            ch.playing = false;
            ch.ended = true;
            // then names the channel to continue with; handedOver allows one hand-over until play
            // or handOver clears it.
            if (valid(ch.then) && !ch.handedOver) {
                // The loop starts at the very next frame: no gap, no click.
                ch.handedOver = true;
                Channel& next = ch_[ch.then];
                next.pos = 0;
                next.loop = true;
                next.playing = true;
                next.ended = false;
                // Channels are mixed in index order. A higher one is still to come in this block;
                // a lower one was already mixed, so it is mixed here, starting at done.
                if (ch.then > c) next.blockOffset = done;  // mixed later in this block
                else mixChannel(ch.then, acc + 2 * done, frames - done);
            }
            break;
        }
        int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(frames - done), len - ch.pos));
        const int16_t* src = ch.pcm->samples.data() + 2 * ch.pos;
        float* dst = acc + 2 * done;
        const float g = ch.gain;
        for (int i = 0; i < 2 * n; ++i) dst[i] += static_cast<float>(src[i]) * g;
        ch.pos += static_cast<size_t>(n);
        done += n;
    }
}

// The sound thread's step, every 5 ms of output: down mode (the loopbgm hand-over happens in
// mixChannel at its exact frame).
void Mixer::soundThreadStep(uint32_t ms) {
    if (!downMode_ || fadeRunning_) return;
    // Steps land on multiples of 5 ms, so requiring a gap of 8 allows at most one change per 10
    // ms.
    if (ms - lastDownStepMs_ < 8) return;
    const int n = downSetAtt_;
    int c = musicAtt_;
    const Channel& voice = ch_[kVoiceChannel];
    bool voicePlays = voice.playing;
    // While the voice plays and the music's volume (100 - c) is above half the set volume (100 -
    // n), attenuation rises by 2. With n = 20, c climbs while it is below 60.
    if (voicePlays && (100 - n) / 2 < 100 - c) {
        c += 2;
        if (100 - c < (100 - n) / 4) c = 100 - (100 - n) / 2;
    } else if (!voicePlays && c != n) {
        // When the voice is silent, attenuation falls back by 2 per step, never past n.
        c = std::max(c - 2, n);
    } else {
        return;
    }
    lastDownStepMs_ = ms;
    // Sets the music stream and both music channels together.
    applyMusicAttenuation(std::clamp(c, 0, 100));
}

void Mixer::applyMusicAttenuation(int a) {
    musicAtt_ = a;
    int level = levelOfAttenuation(a);
    streams_[StreamMusic].gain = gainOfLevel(level);
    // The intro and loop channels take the music level, and load and stop preserve it.
    for (int c : {kIntroChannel, kLoopChannel}) {
        ch_[c].level = level;
        ch_[c].gain = gainOfLevel(level);
    }
}

void Mixer::load(int c, std::shared_ptr<const Pcm> pcm) {
    if (!valid(c)) return;
    std::lock_guard<std::mutex> g(lock_);
    Channel& ch = ch_[c];
    // The level survives the reset; position, loop, hand-over and pcm all return to their
    // defaults.
    int level = ch.level;
    ch = Channel{};
    ch.level = level;
    ch.gain = gainOfLevel(level);
    ch.pcm = std::move(pcm);
}

void Mixer::play(int c, bool loop) {
    if (!valid(c)) return;
    std::lock_guard<std::mutex> g(lock_);
    Channel& ch = ch_[c];
    // A channel with nothing loaded does not start.
    if (!ch.pcm) return;
    ch.pos = 0;
    ch.loop = loop;
    ch.playing = true;
    ch.ended = false;
    // Restarting re-arms a spent hand-over for this playback's end.
    ch.handedOver = false;
    ch.blockOffset = 0;
}

void Mixer::stop(int c) {
    if (!valid(c)) return;
    std::lock_guard<std::mutex> g(lock_);
    Channel& ch = ch_[c];
    int level = ch.level;
    ch = Channel{};
    ch.level = level;
    ch.gain = gainOfLevel(level);
}

void Mixer::setLevel(int c, int level) {
    if (!valid(c)) return;
    std::lock_guard<std::mutex> g(lock_);
    ch_[c].level = level;
    ch_[c].gain = gainOfLevel(level);
}

bool Mixer::loaded(int c) const {
    if (!valid(c)) return false;
    std::lock_guard<std::mutex> g(lock_);
    return ch_[c].pcm != nullptr;
}

bool Mixer::playing(int c) const {
    if (!valid(c)) return false;
    std::lock_guard<std::mutex> g(lock_);
    return ch_[c].playing;
}

bool Mixer::finished(int c) const {
    if (!valid(c)) return false;
    std::lock_guard<std::mutex> g(lock_);
    // ended is set only when a channel runs out without looping; stop clears it, so a stopped
    // channel is not finished.
    return ch_[c].pcm && ch_[c].ended;
}

void Mixer::handOver(int from, int to) {
    if (!valid(from)) return;
    std::lock_guard<std::mutex> g(lock_);
    ch_[from].then = to;
    // Re-arms the hand-over; to is checked only when used, so an invalid value means no hand-over.
    ch_[from].handedOver = false;
}

bool Mixer::handedOver(int from) const {
    if (!valid(from)) return false;
    std::lock_guard<std::mutex> g(lock_);
    return ch_[from].handedOver;
}

uint64_t Mixer::setStream(StreamSlot slot, std::unique_ptr<AudioStream> s) {
    std::unique_ptr<AudioStream> old;
    uint64_t startsAt;
    {
        std::lock_guard<std::mutex> g(lock_);
        old = std::move(streams_[slot].s);
        streams_[slot].s = std::move(s);
        streams_[slot].paused = false;
        startsAt = frames_;  // the next block pulled
    }
    // The old decoder is freed outside the lock, away from the audio callback's path.
    return startsAt;
}

void Mixer::pauseStream(StreamSlot slot, bool paused) {
    std::lock_guard<std::mutex> g(lock_);
    streams_[slot].paused = paused;
}

void Mixer::setStreamLevel(StreamSlot slot, int level) {
    std::lock_guard<std::mutex> g(lock_);
    streams_[slot].gain = gainOfLevel(level);
}

void Mixer::setStreamGain(StreamSlot slot, float gain) {
    std::lock_guard<std::mutex> g(lock_);
    // Negative gains become 0.
    streams_[slot].gain = std::max(gain, 0.0f);
}

bool Mixer::streamPlaying(StreamSlot slot) const {
    std::lock_guard<std::mutex> g(lock_);
    // A stream counts as playing until it runs out and mixBlock resets it, paused or not.
    return streams_[slot].s != nullptr;
}

void Mixer::setMusicAttenuation(int a) {
    std::lock_guard<std::mutex> g(lock_);
    applyMusicAttenuation(std::clamp(a, 0, 100));
}

int Mixer::musicAttenuation() const {
    std::lock_guard<std::mutex> g(lock_);
    return musicAtt_;
}

void Mixer::setDownMode(bool on, int setAttenuation) {
    std::lock_guard<std::mutex> g(lock_);
    downMode_ = on;
    // Clamped to 0..100; soundThreadStep moves music attenuation back toward this value.
    downSetAtt_ = std::clamp(setAttenuation, 0, 100);
}

void Mixer::setFadeRunning(bool on) {
    std::lock_guard<std::mutex> g(lock_);
    // While a fade runs, soundThreadStep changes nothing.
    fadeRunning_ = on;
}

uint64_t Mixer::framesMixed() const {
    std::lock_guard<std::mutex> g(lock_);
    return frames_;
}
