// Movie speed: playing a 20-second 640 x 480 MPEG-1 movie at 30 pictures a second headless, the
// whole way a game plays it (`mpegplay` in a game folder: the pictures decoded, converted to the
// screen and shown by their times, the MP2 sound decoded, resampled and mixed into --audio-out),
// beside the floor: the same pictures decoded by libavcodec alone (and, for information, the same
// play without --audio-out, where no sound is decoded). The movie is made here with
// FFmpeg's encoders: moving shapes over a moving gradient, a white flash at every whole second and a
// beep at the same moments in the sound; where the last flash is shown and where the last beep lands
// in the recording give the picture-to-sound drift at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../tools/make-movies/movie_encoder.h"
#include "goals.h"
#include "core/sjis.h"
#include "engine/engine.h"
#include "platform/headless/headless.h"
#include "platform/system_files.h"
#include "shell/shell.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kFps = 30, kSeconds = 20;
constexpr int kFrames = kFps * kSeconds;

bool flashFrame(int frame) { return frame % kFps == 0 && frame > 0; }

const std::string& movieBytes() {
    static const std::string bytes = [] {
        MovieSpecForTest s;
        s.width = kWidth;
        s.height = kHeight;
        s.fps = kFps;
        s.frames = kFrames;
        s.gop = 15;
        s.videoBitRate = 4000000;
        s.paint = [](int frame, std::vector<uint8_t>& rgb) {
            const bool flash = flashFrame(frame);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    uint8_t* p = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
                    if (flash) {
                        p[0] = p[1] = p[2] = 255;
                        continue;
                    }
                    const int bx = (x + 4 * frame) % 160, by = (y + 3 * frame) % 120;
                    const bool box = bx < 60 && by < 50;
                    p[0] = static_cast<uint8_t>(box ? 220 : (x + frame) & 127);
                    p[1] = static_cast<uint8_t>(box ? 40 : (y * 2 + frame * 3) & 127);
                    p[2] = static_cast<uint8_t>(box ? 90 : ((x ^ y) + frame) & 127);
                }
        };
        s.toneAmplitude = 0.5;
        // A 1 kHz beep of 40 ms at every whole second after the first.
        s.sound = [](double t) {
            const double into = t - std::floor(t);
            return t >= 1 && into < 0.04 ? std::sin(2 * M_PI * 1000 * t) : 0.0;
        };
        return makeMovie(s);
    }();
    return bytes;
}

// The floor: every picture of the movie decoded by libavcodec alone, one thread, nothing shown.
int decodePicturesOnly(const std::string& path) {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return -1;
    avformat_find_stream_info(fmt, nullptr);
    const AVCodec* dec = nullptr;
    int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &dec, 0);
    AVCodecContext* c = avcodec_alloc_context3(dec);
    avcodec_parameters_to_context(c, fmt->streams[stream]->codecpar);
    c->thread_count = 1;
    avcodec_open2(c, dec, nullptr);
    AVPacket* p = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    int frames = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(c, f) == 0) {
            benchmark::DoNotOptimize(f->data[0][0]);
            ++frames;
        }
    };
    while (av_read_frame(fmt, p) >= 0) {
        if (p->stream_index == stream && avcodec_send_packet(c, p) >= 0) drain();
        av_packet_unref(p);
    }
    avcodec_send_packet(c, nullptr);
    drain();
    av_frame_free(&f);
    av_packet_free(&p);
    avcodec_free_context(&c);
    avformat_close_input(&fmt);
    return frames;
}

// The headless window, noting when each flash is first shown (virtual milliseconds).
class FlashWatcher : public HeadlessPlatform {
public:
    std::vector<uint32_t> flashes;
    void present(const Surface& s, const Rect& r) override {
        if (r.left > kWidth / 2 || r.right < kWidth / 2 || r.top > kHeight / 2 || r.bottom < kHeight / 2) return;
        const uint8_t* p = s.at(kWidth / 2, kHeight / 2);
        const bool white = p[0] > 200 && p[1] > 200 && p[2] > 200;
        if (white && !wasWhite_) flashes.push_back(nowMs());
        wasWhite_ = white;
    }

private:
    bool wasWhite_ = false;
};

struct Folder {
    std::string dir = makeTempDir();
    ~Folder() { removeTree(dir); }
};

// Milliseconds from virtual time 0 to each beep's start in a 44.1 kHz stereo 16-bit recording.
std::vector<double> beepsIn(const std::string& wavPath) {
    std::ifstream in(wavPath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> at;
    const size_t frames = bytes.size() > 44 ? (bytes.size() - 44) / 4 : 0;
    size_t quietSince = 0;
    for (size_t i = 0; i < frames; ++i) {
        int16_t left;
        std::memcpy(&left, bytes.data() + 44 + i * 4, 2);
        if (std::abs(left) > 2000) {
            if (i - quietSince > 44100 / 2) at.push_back(static_cast<double>(i) * 1000.0 / 44100);
            quietSince = i;
        }
    }
    return at;
}

void BM_DecodePicturesFloor(benchmark::State& state) {
    Folder f;
    const std::string path = f.dir + "/m.mpg";
    std::ofstream(path, std::ios::binary) << movieBytes();
    int frames = 0;
    for (auto _ : state) frames = decodePicturesOnly(path);
    state.counters["pictures"] = frames;
}

// The same without --audio-out: headless, nothing pulls the mixer, so the movie's sound is never
// decoded; only the pictures are decoded, converted and shown.
void BM_PlayMoviePicturesOnly(benchmark::State& state) {
    Folder f;
    std::ofstream(f.dir + "/m.mpg", std::ios::binary) << movieBytes();
    std::ofstream(f.dir + "/0.txt", std::ios::binary) << "*define\ngame\n*start\nmpegplay \"m.mpg\",0\nend\n";
    for (auto _ : state) {
        FlashWatcher platform;
        auto e = std::make_unique<Engine>(platform);
        initEngine(*e);
        e->options.gameDir = e->options.saveDir = f.dir;
        e->files.setRoot(f.dir);
        e->saveFiles.setRoot(f.dir);
        Folder temp;
        e->tempDir = temp.dir;
        try {
            runGame(*e);
        } catch (const RunEnd&) {
        }
        shutdownEngine(*e);
        if (platform.flashes.size() != 19) {
            state.SkipWithError("the movie's flashes were not all shown");
            break;
        }
    }
}

void BM_PlayMovieHeadless(benchmark::State& state) {
    Folder f;
    std::ofstream(f.dir + "/m.mpg", std::ios::binary) << movieBytes();
    std::ofstream(f.dir + "/0.txt", std::ios::binary) << "*define\ngame\n*start\nmpegplay \"m.mpg\",0\nend\n";
    const std::string wav = f.dir + "/out.wav";
    double drift = 0, shown = 0;
    for (auto _ : state) {
        FlashWatcher platform;
        platform.setAudioOut(wav);
        auto e = std::make_unique<Engine>(platform);
        initEngine(*e);
        e->options.gameDir = e->options.saveDir = f.dir;
        e->files.setRoot(f.dir);
        e->saveFiles.setRoot(f.dir);
        Folder temp;  // the engine's private temporary folder, which it removes at the end
        e->tempDir = temp.dir;
        try {
            runGame(*e);
        } catch (const RunEnd&) {
        }
        shutdownEngine(*e);
        const bool written = platform.finishAudio();
        state.PauseTiming();
        std::vector<double> beeps = beepsIn(wav);
        shown = static_cast<double>(platform.flashes.size());
        const bool paired = written && !beeps.empty() && beeps.size() == platform.flashes.size();
        if (paired) drift = std::abs(beeps.back() - platform.flashes.back());
        state.ResumeTiming();
        if (!paired) {
            std::fprintf(stderr, "%zu beeps, %zu flashes, %s\n", beeps.size(), platform.flashes.size(),
                         e->exec.exitReason.c_str());
            state.SkipWithError("the flashes and beeps do not pair up");
            break;
        }
    }
    state.counters["flashes"] = shown;
    state.counters["drift_ms"] = drift;
}

}  // namespace

BENCHMARK(BM_DecodePicturesFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayMovieHeadless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayMoviePicturesOnly)->Unit(benchmark::kMillisecond);

namespace {

void movieGoals(const BenchRuns& runs, GoalPrinter& goals) {
    goals.atMost("playing a 20 s 640x480 MPEG-1 movie headless / decoding its pictures alone",
                 spreadOf(ratios(runs.seconds("BM_PlayMovieHeadless"), runs.seconds("BM_DecodePicturesFloor"))), 1.3,
                 "%.2f", " x");
    std::printf("the pictures alone (no --audio-out, so no sound decoded): %s decoding them alone\n",
                describe(spreadOf(ratios(runs.seconds("BM_PlayMoviePicturesOnly"), runs.seconds("BM_DecodePicturesFloor"))),
                         "%.2f", " x")
                    .c_str());
    goals.below("picture-to-sound drift at the end of the movie", spreadOf(runs.counter("BM_PlayMovieHeadless", "drift_ms")),
                40.0, "%.1f", " ms");
}

}  // namespace

int main(int argc, char** argv) { return runBenchmarksWithGoals(argc, argv, movieGoals); }
