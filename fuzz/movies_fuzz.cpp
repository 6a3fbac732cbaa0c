// Feeds arbitrary bytes to the movie player's decoders the way a game folder's movie reaches them:
// written to a file and opened by its path. The picture is decoded, converted to a rectangle of the
// size the first byte picks and rewound once (what a looping movie does); the sound is read as the
// mixer reads it, looping when the first byte says so.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_folder.h"
#include "sound/mix/movie_decode.h"

namespace {

struct Size {
    int w, h;
};
constexpr Size kRects[] = {{1, 1}, {33, 17}, {160, 120}, {7, 300}};

// At most 200 pictures a pass, so a long or looping movie ends.
void playPictures(MovieVideo& v, Size r) {
    std::vector<uint8_t> frame(static_cast<size_t>(r.w) * 3 * static_cast<size_t>(r.h));
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 200 && v.next(); ++i) {
            if (!std::isfinite(v.seconds())) std::abort();  // the player would wait for it forever
            v.convert(frame.data(), r.w * 3, r.w, r.h);
        }
        if (!v.rewind()) break;
    }
}

// Reads at most ten seconds of sound.
void playSound(AudioStream& s) {
    std::vector<float> buf(2 * 4096);
    for (int read = 0; read < 10 * kMixRate;) {
        int n = s.read(buf.data(), 4096);
        if (n <= 0) break;
        read += n;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const Size rect = kRects[data[0] & 3];
    const bool loop = data[0] & 4;
    FuzzFolder folder;
    folder.put("movie.mpg", data + 1, size - 1);
    const MovieInput in{folder.dir + "/movie.mpg", nullptr};
    std::string why;
    if (auto video = MovieVideo::open(in, why)) playPictures(*video, rect);
    if (auto sound = openMovieAudio(in, loop)) playSound(*sound);
    return 0;
}
