// The one mixer of the engine: 200 wave channels that each hold a whole decoded sound, and the
// streams decoded while they play (music, MIDI, CD tracks, the single wave sound). It is pulled,
// never pushed: the window build's audio callback pulls it in real time, the headless build pulls
// exactly the frames of the virtual time that passes. So whether a channel still plays is read from
// the mixer's own position and means the same in both.
//
// The sound thread's duties run here too, on the output's own clock: the hand-over from a
// `loopbgm` intro to its loop at the very frame the intro ends, and the lowering of music while the
// voice channel plays (down mode), stepped every 5 ms of output.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/platform.h"
#include "sound/mix/decode.h"

constexpr int kWaveChannels = 200;
constexpr int kVoiceChannel = 0;
constexpr int kIntroChannel = 198;  // loopbgm: the intro, played once
constexpr int kLoopChannel = 199;   // loopbgm: the loop

enum StreamSlot : int { StreamMusic, StreamMidi, StreamCd, StreamWave, StreamMovie, kStreamSlots };

// A level in hundredths of a decibel as a linear gain; -9999 and below are silence.
float gainOfLevel(int level);
// The level of an attenuation 0 (loudest) .. 100 (silent): -25 per step, -9999 for 100.
int levelOfAttenuation(int attenuation);
// Mixed float samples to 16 bits: clamped, rounded to nearest (even on ties), a NaN to 0.
void mixedToSamples(const float* mixed, int16_t* out, int count);

class Mixer : public AudioSource {
public:
    Mixer();
    // Fills `frames` interleaved stereo 16-bit frames at 44.1 kHz and moves every sound on.
    void pull(int16_t* out, int frames) override;

    // Wave channels (0-199; other numbers are ignored).
    void load(int c, std::shared_ptr<const Pcm> pcm);  // stops the channel first
    void play(int c, bool loop);                      // from the beginning
    void stop(int c);                                 // stops and releases the sound
    void setLevel(int c, int level);
    bool loaded(int c) const;
    // Playing: started and not yet at its end (a looping channel plays until stopped).
    bool playing(int c) const;
    // A one-shot sound that reached its end: the timer releases these.
    bool finished(int c) const;
    // When `from` ends, `to` starts looping at the next frame (loopbgm's intro and loop).
    void handOver(int from, int to);
    // The channel that `from` hands over to has started (loopbgm's phase 2).
    bool handedOver(int from) const;

    // Streams: one sound per slot, decoded while it plays; null stops the slot. Returns the output
    // frame (on the count of framesMixed) at which the new sound starts.
    uint64_t setStream(StreamSlot slot, std::unique_ptr<AudioStream> s);
    // A paused stream keeps its place and plays on when resumed (setStream resumes the slot).
    void pauseStream(StreamSlot slot, bool paused);
    void setStreamLevel(StreamSlot slot, int level);
    void setStreamGain(StreamSlot slot, float gain);
    bool streamPlaying(StreamSlot slot) const;

    // Music volume as an attenuation: the music stream and channels 198 and 199.
    void setMusicAttenuation(int attenuation);
    int musicAttenuation() const;
    // Down mode: music goes down to half while the voice channel plays. `setAttenuation` is the
    // music attenuation the script (or the volume dialog) chose, which the music returns to.
    void setDownMode(bool on, int setAttenuation);
    // While a fade steps the music volume, down mode leaves it alone.
    void setFadeRunning(bool on);

    // Output frames mixed so far.
    uint64_t framesMixed() const;

private:
    struct Channel {
        std::shared_ptr<const Pcm> pcm;
        size_t pos = 0;
        int level = 0;
        float gain = 1.0f;
        bool loop = false;
        bool playing = false;
        bool ended = false;      // a one-shot sound reached its end
        int then = -1;           // channel started when this one ends
        bool handedOver = false;
        int blockOffset = 0;     // started in the middle of the block being mixed
    };
    struct Stream {
        std::unique_ptr<AudioStream> s;
        float gain = 1.0f;
        bool paused = false;
    };
    void mixBlock(float* acc, int frames);
    void mixChannel(int c, float* acc, int frames);
    void soundThreadStep(uint32_t ms);
    void applyMusicAttenuation(int a);

    mutable std::mutex lock_;
    Channel ch_[kWaveChannels];
    Stream streams_[kStreamSlots];
    std::unique_ptr<float[]> acc_, tmp_;
    uint64_t frames_ = 0;
    int musicAtt_ = 0;
    bool downMode_ = false;
    int downSetAtt_ = 0;
    bool fadeRunning_ = false;
    uint32_t lastDownStepMs_ = 0;
};
