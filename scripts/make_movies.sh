#!/usr/bin/env bash
# Makes the demo game's opening movie (games/demo/opening.mpg) and the seeds of the movie fuzz target
# (fuzz/corpus/movies/) with FFmpeg's encoders, through tools/make-movies. The files are committed,
# so only an author who changes them runs this.   scripts/make_movies.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target make-movies
mkdir -p fuzz/corpus/movies
"$build/make-movies" games/demo fuzz/corpus/movies
ls -l games/demo/opening.mpg fuzz/corpus/movies
