// Sounds made by the tests themselves (libsndfile writes them), games that play them headless with
// --audio-out, and measures of the WAV that comes out.
#pragma once
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_game.h"

// A sound file's bytes: `format` as libsndfile names it (SF_FORMAT_WAV | SF_FORMAT_PCM_16, ...),
// `frames` frames whose every channel is `wave(frame)` (-1..1).
inline std::string makeSound(int format, int rate, int channels, int frames, const std::function<float(int)>& wave) {
    char path[] = "/tmp/velmora-sound-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return "";
    close(fd);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path, SFM_WRITE, &info);
    if (!f) return "";
    std::vector<float> buf(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) buf[static_cast<size_t>(i) * channels + c] = wave(i);
    // In pieces: libsndfile's Vorbis encoder fails on one very large write.
    for (int at = 0; at < frames; at += 4096)
        sf_writef_float(f, buf.data() + static_cast<size_t>(at) * channels, std::min(4096, frames - at));
    sf_close(f);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path);
    return bytes;
}

// A 16-bit PCM WAV at 44.1 kHz holding `value` for `frames` frames.
inline std::string constantWav(int frames, float value, int rate = 44100, int channels = 2) {
    return makeSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, channels, frames, [=](int) { return value; });
}

inline std::string toneOgg(int frames, int rate = 44100, int channels = 2) {
    return makeSound(SF_FORMAT_OGG | SF_FORMAT_VORBIS, rate, channels, frames,
                     [=](int i) { return 0.5f * std::sin(2 * M_PI * 440.0 * i / rate); });
}

// The left channel of a 44.1 kHz stereo 16-bit WAV, as numbers.
struct Recording {
    std::vector<int16_t> left;
    int rate = 0, channels = 0;
    size_t frames() const { return left.size(); }
    // Root mean square of frames [from, to) (clipped to the recording).
    double rms(size_t from, size_t to) const {
        to = std::min(to, left.size());
        if (from >= to) return 0;
        double sum = 0;
        for (size_t i = from; i < to; ++i) sum += static_cast<double>(left[i]) * left[i];
        return std::sqrt(sum / static_cast<double>(to - from));
    }
    double rmsMs(double fromMs, double toMs) const { return rms(frameAt(fromMs), frameAt(toMs)); }
    static size_t frameAt(double ms) { return static_cast<size_t>(ms * 44.1); }
    // The first frame whose sample is not 0 (frames() when silent).
    size_t firstSound(size_t from = 0) const {
        for (size_t i = from; i < left.size(); ++i)
            if (left[i] != 0) return i;
        return left.size();
    }
};

inline Recording readRecording(const std::string& path) {
    Recording r;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return r;
    r.rate = info.samplerate;
    r.channels = info.channels;
    std::vector<int16_t> all(static_cast<size_t>(info.frames) * info.channels);
    sf_readf_short(f, all.data(), info.frames);
    sf_close(f);
    for (size_t i = 0; i < all.size(); i += static_cast<size_t>(info.channels)) r.left.push_back(all[i]);
    return r;
}

// A game of the given script (the lines after *start) and files, played headless with its sound
// written to a WAV file; `recording` holds that file once the run ends.
struct SoundGame {
    std::string out;
    std::unique_ptr<TestGame> game;
    std::string exit;
    Recording recording;

    // platform: a headless backend of the test's own (null: the plain one).
    SoundGame(const std::string& script, std::map<std::string, std::string> files, const std::string& input = "",
              long long maxMs = 60000, std::unique_ptr<HeadlessPlatform> platform = nullptr) {
        files["0.txt"] = "*define\ngame\n*start\n" + script + "\nend\n";
        if (!platform) platform = std::make_unique<HeadlessPlatform>();
        out = makeTempFolder() + "/out.wav";
        platform->setAudioOut(out);
        HeadlessPlatform* p = platform.get();
        game = std::make_unique<TestGame>(files, std::move(platform));
        exit = game->run(input, maxMs);
        p->finishAudio();
        recording = readRecording(out);
    }
    Engine& e() { return game->e(); }
};
