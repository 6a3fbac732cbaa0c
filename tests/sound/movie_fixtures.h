// Movies made by the tests themselves with FFmpeg's encoders (tools/make-movies/movie_encoder.h):
// MPEG-1 video and MP2 sound in an MPEG program stream, runs of solid-coloured pictures with a tone.
#pragma once
#include "../../tools/make-movies/movie_encoder.h"

// One colour for `frames` pictures at 25 a second with the tone.
inline std::string solidMovie(int red, int green, int blue, int frames) {
    MovieSpecForTest s;
    s.scenes = {{red, green, blue, frames}};
    return makeMovie(s);
}
