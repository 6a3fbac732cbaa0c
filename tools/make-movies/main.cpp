// Makes the movies the project keeps in its tree: the demo game's opening and the seeds of the
// movie fuzz target. scripts/make_movies.sh builds and runs it.
//   make-movies DEMO_DIR FUZZ_CORPUS_DIR
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "movie_encoder.h"

namespace {

bool save(const std::string& path, const std::string& bytes, const std::string& prefix = "") {
    if (bytes.empty()) {
        std::fprintf(stderr, "make-movies: FFmpeg could not encode %s\n", path.c_str());
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    out << prefix << bytes;
    return static_cast<bool>(out.flush());
}

// Two seconds at 320 x 240: a star rises over a dusk sky that darkens to night, with a two-note chime.
MovieSpecForTest opening() {
    MovieSpecForTest s;
    s.width = 320;
    s.height = 240;
    s.fps = 25;
    s.frames = 50;
    s.gop = 50;
    s.videoBitRate = 150000;
    s.audioBitRate = 48000;
    s.toneAmplitude = 0.4;
    s.paint = [w = s.width, h = s.height, frames = s.frames](int frame, std::vector<uint8_t>& rgb) {
        const double t = static_cast<double>(frame) / frames;
        const double sx = 60 + 200 * t, sy = 190 - 130 * t;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double down = static_cast<double>(y) / h;
                double r = (1 - t) * (200 * down + 40) + t * 20, g = (1 - t) * (100 * down + 30) + t * 20,
                       b = (1 - t) * 90 + t * (60 + 40 * (1 - down));
                const double d = std::hypot(x - sx, y - sy);
                const double glow = std::max(0.0, 1 - d / 18);
                r += 255 * glow, g += 230 * glow, b += 150 * glow;
                uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                p[0] = static_cast<uint8_t>(std::min(r, 255.0));
                p[1] = static_cast<uint8_t>(std::min(g, 255.0));
                p[2] = static_cast<uint8_t>(std::min(b, 255.0));
            }
    };
    s.sound = [](double t) {
        auto bell = [](double hz, double since) { return since < 0 ? 0 : std::exp(-3 * since) * std::sin(2 * M_PI * hz * since); };
        return 0.6 * bell(659.3, t - 0.1) + 0.6 * bell(987.8, t - 0.7);
    };
    return s;
}

// Small movies of each kind the player meets, a few pictures long, for the fuzz target. Its first
// byte picks the rectangle and the loop; the movie follows.
bool seeds(const std::string& dir) {
    struct Seed {
        const char* name;
        const char* format;
        AVCodecID video, audio;
        char mode;
    } kinds[] = {
        {"mpeg-ps", "mpeg", AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MP2, 0x02},
        {"avi-mjpeg-pcm", "avi", AV_CODEC_ID_MJPEG, AV_CODEC_ID_PCM_S16LE, 0x05},
        {"avi-mpeg4-mp2", "avi", AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP2, 0x01},
        {"mkv-mpeg1-flac", "matroska", AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_FLAC, 0x07},
    };
    bool ok = true;
    for (const Seed& k : kinds) {
        MovieSpecForTest s;
        s.width = 32;
        s.height = 24;
        s.fps = 25;
        s.audioRate = 16000;
        s.audioChannels = 1;
        s.format = k.format;
        s.video = k.video;
        s.audio = k.audio;
        s.scenes = {{255, 0, 0, 3}, {0, 0, 255, 3}};
        s.gop = 3;
        s.videoBitRate = 100000;
        s.audioBitRate = 64000;
        s.toneAmplitude = 0.3;
        ok = save(dir + "/" + k.name, makeMovie(s), std::string(1, k.mode)) && ok;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-movies DEMO_DIR FUZZ_CORPUS_DIR\n");
        return 2;
    }
    av_log_set_level(AV_LOG_ERROR);
    bool ok = save(std::string(argv[1]) + "/opening.mpg", makeMovie(opening()));
    ok = seeds(argv[2]) && ok;
    return ok ? 0 : 1;
}
