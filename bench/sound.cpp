// Sound speed: the mixer adding 64 playing channels (mixed formats, different volumes) for 10 seconds
// of output, beside SDL's own SDL_MixAudioFormat doing the same mix channel by channel and beside the
// memcpy floor of the output; all 200 channels for 10 seconds; and decoding a 3-minute Ogg into a
// channel beside ov_read alone.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "goals.h"
#include "sound/mix/decode.h"
#include "sound/mix/mixer.h"

namespace {

// Each output frame is a stereo pair of 16-bit samples, so a frame takes 4 bytes; this is the byte
// size the SDL loop clears per frame and the reason buffers hold 2 × frames samples.
constexpr int kOutputFrames = 10 * kMixRate;  // 10 seconds
// The mix is pulled in pieces of this many frames, and `std::min` shortens the last piece when the
// total is not a whole number of chunks.
constexpr int kChunk = 1024;                  // the window build's audio buffer

// Encodes a sine of `hz` at amplitude 0.3 on every channel through libsndfile into a unique
// temporary file, then returns the file's bytes and deletes the file; it returns an empty string
// if the temporary file cannot be made.
std::string writeSound(int format, int rate, int channels, int frames, double hz) {
    char path[] = "/tmp/velmora-bench-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return "";
    // Only the unique name is needed here: `sf_open` opens the file again by its path.
    close(fd);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path, SFM_WRITE, &info);
    std::vector<float> buf(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            buf[static_cast<size_t>(i) * channels + c] = 0.3f * static_cast<float>(std::sin(2 * M_PI * hz * i / rate));
    // In pieces: libsndfile's Vorbis encoder fails on one very large write.
    for (int at = 0; at < frames; at += 4096)
        sf_writef_float(f, buf.data() + static_cast<size_t>(at) * channels, std::min(4096, frames - at));
    sf_close(f);
    // The file is read back whole so that the benchmarks decode from memory, not from disk.
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path);
    return bytes;
}

// 64 different one-second sounds in four formats, decoded as channels hold them.
const std::vector<std::shared_ptr<const Pcm>>& sounds() {
    // The sounds are built on the first call, and every benchmark shares the same decoded sounds.
    static const std::vector<std::shared_ptr<const Pcm>> all = [] {
        const int formats[][3] = {{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2},
                                  {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1},
                                  {SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 44100, 1},
                                  {SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2}};
        std::vector<std::shared_ptr<const Pcm>> out;
        for (int i = 0; i < 64; ++i) {
            const int* f = formats[i % 4];
            // Lengths differ by 97 frames per sound, so loop points fall at different moments:
            // sound 5 uses 22050 Hz mono and runs 22050 + 485 = 22535 frames, with a tone of 270
            // Hz.
            std::string bytes = writeSound(f[0], f[1], f[2], f[1] + i * 97, 220.0 + 10 * i);
            auto pcm = std::make_shared<Pcm>();
            std::string why;
            decodeWhole(std::span<const char>(bytes.data(), bytes.size()), *pcm, why);
            out.push_back(pcm);
        }
        return out;
    }();
    return all;
}

// Channel c plays sound c % 64 at level −25 × (c % 40), looping, so 40 levels recur; with 200
// channels each sound is shared by three or four channels.
void loadChannels(Mixer& m, int count) {
    for (int c = 0; c < count; ++c) {
        m.load(c, sounds()[static_cast<size_t>(c % 64)]);
        m.setLevel(c, -25 * (c % 40));
        m.play(c, true);
    }
}

void BM_Mixer(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    std::vector<int16_t> out(2 * kChunk);
    for (auto _ : state) {
        // The mixer is made and loaded inside the timed loop, so every iteration starts all sounds
        // from their first frame, and loading counts toward the time.
        Mixer m;
        loadChannels(m, channels);
        // Only the last chunk stays in `out`; the buffer is reused for every pull.
        for (int done = 0; done < kOutputFrames; done += kChunk) m.pull(out.data(), std::min(kChunk, kOutputFrames - done));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Mixer)->Arg(64)->Arg(200)->Unit(benchmark::kMillisecond);

// SDL's mixer: each channel's next frames added into the output at its volume (0-128), looping.
void BM_SdlMixAudioFormat(benchmark::State& state) {
    // Same 64 sounds and levels as BM_Mixer/64; each level goes through `gainOfLevel`, is scaled
    // to SDL's 0–128 volume and rounded.
    const int channels = 64;
    std::vector<int16_t> out(2 * kChunk);
    std::vector<int> volume(channels);
    for (int c = 0; c < channels; ++c)
        volume[static_cast<size_t>(c)] = static_cast<int>(std::lround(SDL_MIX_MAXVOLUME * gainOfLevel(-25 * (c % 40))));
    for (auto _ : state) {
        // Positions restart at zero each iteration, as a fresh mixer's channels do.
        std::vector<size_t> pos(channels, 0);
        for (int done = 0; done < kOutputFrames; done += kChunk) {
            int n = std::min(kChunk, kOutputFrames - done);
            // SDL_MixAudioFormat adds into the destination, so the chunk must start silent.
            std::memset(out.data(), 0, static_cast<size_t>(n) * 4);
            for (int c = 0; c < channels; ++c) {
                const Pcm& p = *sounds()[static_cast<size_t>(c)];
                int at = 0;
                while (at < n) {
                    // A run stops at the sound's end, so one chunk may take two or more runs.
                    size_t run = std::min<size_t>(static_cast<size_t>(n - at), p.frames() - pos[static_cast<size_t>(c)]);
                    SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data() + 2 * at),
                                       reinterpret_cast<const Uint8*>(p.samples.data() + 2 * pos[static_cast<size_t>(c)]),
                                       AUDIO_S16SYS, static_cast<Uint32>(run * 4), volume[static_cast<size_t>(c)]);
                    at += static_cast<int>(run);
                    // Wraps the position: for a 22535-frame sound at 22000 with 1024 frames to
                    // fill, the first run takes 535 frames and pos becomes 0; the next run takes
                    // the remaining 489.
                    pos[static_cast<size_t>(c)] = (pos[static_cast<size_t>(c)] + run) % p.frames();
                }
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SdlMixAudioFormat)->Unit(benchmark::kMillisecond);

// The floor: copying 10 seconds of output once.
void BM_MemcpyOutput(benchmark::State& state) {
    std::vector<int16_t> src(2 * static_cast<size_t>(kOutputFrames), 1), dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size() * sizeof(int16_t));
        benchmark::DoNotOptimize(dst.data());
        // ClobberMemory keeps the copy from being dropped as unused.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyOutput)->Unit(benchmark::kMillisecond);

const std::string& threeMinuteOgg() {
    // Encoded once on first use: 180 s of 44.1 kHz stereo at 440 Hz.
    static const std::string ogg = writeSound(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 180 * 44100, 440.0);
    return ogg;
}

void BM_DecodeOggIntoChannel(benchmark::State& state) {
    const std::string& ogg = threeMinuteOgg();
    for (auto _ : state) {
        Pcm pcm;
        std::string why;
        // A fresh Pcm each iteration, so its allocation is part of the time.
        if (!decodeWhole(std::span<const char>(ogg.data(), ogg.size()), pcm, why)) state.SkipWithError(why.c_str());
        benchmark::DoNotOptimize(pcm.samples.data());
    }
}
BENCHMARK(BM_DecodeOggIntoChannel)->Unit(benchmark::kMillisecond);

// A read cursor over the Ogg string for vorbisfile's read callback.
struct Memory {
    const std::string* s;
    size_t pos = 0;
};
// Behaves like fread: copies what is left, up to size × n bytes, and returns whole items; 0 at the
// end ends the stream.
size_t memRead(void* to, size_t size, size_t n, void* u) {
    auto* m = static_cast<Memory*>(u);
    size_t want = std::min(size * n, m->s->size() - m->pos);
    std::memcpy(to, m->s->data() + m->pos, want);
    m->pos += want;
    return want / size;
}

// The floor: ov_read alone, 16-bit samples into one buffer.
void BM_OvReadFloor(benchmark::State& state) {
    const std::string& ogg = threeMinuteOgg();
    std::vector<char> buf(4096);
    for (auto _ : state) {
        Memory m{&ogg};
        OggVorbis_File vf;
        // Without seek and tell callbacks vorbisfile treats the stream as unseekable and reads it
        // straight through.
        ov_callbacks cb{memRead, nullptr, nullptr, nullptr};
        if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) != 0) state.SkipWithError("ov_open");
        int section = 0;
        // Little-endian, 2-byte, signed samples; the loop ends when ov_read returns 0 at the end
        // or a negative error.
        while (ov_read(&vf, buf.data(), static_cast<int>(buf.size()), 0, 2, 1, &section) > 0) {
        }
        ov_clear(&vf);
        benchmark::DoNotOptimize(buf.data());
    }
}
BENCHMARK(BM_OvReadFloor)->Unit(benchmark::kMillisecond);

void soundGoals(const BenchRuns& runs, GoalPrinter& goals) {
    std::vector<double> ours = runs.seconds("BM_Mixer/64");
    // SDL time over ours, so 1.0 or more means the mixer is at least as fast.
    goals.atLeast("mixing 64 channels for 10 s, speed / SDL_MixAudioFormat",
                  spreadOf(ratios(runs.seconds("BM_SdlMixAudioFormat"), ours)), 1.0, "%.2f", " x");
    std::vector<double> realtime;
    // Seconds of audio per second of work: 10 s mixed in 0.04 s counts as 250× real time.
    for (double sec : runs.seconds("BM_Mixer/200")) realtime.push_back(10.0 / sec);
    goals.atLeast("mixing all 200 channels, times real time on one core", spreadOf(realtime), 200.0, "%.0f", " x");
    // The memcpy and Ogg comparisons are printed for information only and are not goals.
    std::printf("mixing 64 channels: %s the memcpy floor of the output\n",
                describe(spreadOf(ratios(ours, runs.seconds("BM_MemcpyOutput"))), "%.1f", " x").c_str());
    std::printf("a 3-minute Ogg decoded into a channel: %s ov_read alone\n",
                describe(spreadOf(ratios(runs.seconds("BM_DecodeOggIntoChannel"), runs.seconds("BM_OvReadFloor"))), "%.2f",
                         " x").c_str());
}

}  // namespace

int main(int argc, char** argv) { return runBenchmarksWithGoals(argc, argv, soundGoals); }
