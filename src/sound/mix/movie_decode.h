// Movie files through FFmpeg: the pictures, decoded one frame at a time and converted to 24-bit
// BGR at any size, and the sound, decoded and resampled to the mixer's stereo 44.1 kHz while it
// plays. Picture and sound each read the file on their own, so the mixer's thread never waits for
// the picture and the picture never for the sound.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/mix/decode.h"

// Where a movie's bytes come from: a file on disk, or bytes in memory (tests, the fuzz target).
struct MovieInput {
    std::string path;
    std::shared_ptr<const std::vector<char>> bytes;  // used when not null
};

// The largest picture a movie may have, each way: a file that claims more is refused.
constexpr int kMaxMovieSide = 4096;

struct MovieVideoImpl;

class MovieVideo {
public:
    // The video of `in`, or null with a message in English when it cannot be opened or holds no
    // video stream this engine decodes.
    static std::unique_ptr<MovieVideo> open(const MovieInput& in, std::string& error);
    ~MovieVideo();
    int width() const;
    int height() const;
    // Moves on to the next picture; false at the end of the video (a broken stream ends it too).
    bool next();
    // When the current picture is due, in seconds from the movie's start.
    double seconds() const;
    // When the picture after it is due; infinity when the current one is the last.
    double followingSeconds() const;
    // How long one picture lasts by the stream's frame rate (how long the last one stays).
    double frameSeconds() const;
    // Writes the current picture, scaled to w x h, as BGR rows from the top (`stride` bytes apart).
    void convert(uint8_t* dst, int stride, int w, int h);
    // Back to the first picture; false when the file cannot seek.
    bool rewind();
    // The movie's sound as a mixer stream, from its start (not looping), or null when the file has
    // no sound this engine decodes: what openMovieAudio gives, opened with what this reader already
    // learnt of the file.
    std::unique_ptr<AudioStream> openSound() const;

private:
    explicit MovieVideo(std::unique_ptr<MovieVideoImpl> impl);
    std::unique_ptr<MovieVideoImpl> impl_;
};

// The sound of `in` as a mixer stream (looping back to the start when `loop`), or null when the
// file has no sound this engine decodes.
std::unique_ptr<AudioStream> openMovieAudio(const MovieInput& in, bool loop);
