#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs one of them.   scripts/fuzz.sh [TARGET] [SECONDS]   (default: archive, 60)
# Targets: archive pictures script expressions engine text files input saves sound movies (one fuzz/TARGET_fuzz.cpp each).
# The run starts from the committed seeds in fuzz/corpus/TARGET (copied into build-fuzz/corpus/TARGET,
# which keeps what the runs find) and uses fuzz/TARGET.dict when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-archive}
seconds=${2:-60}
[ -f "fuzz/${target}_fuzz.cpp" ] || { echo "fuzz.sh: no target '$target' (see fuzz/*_fuzz.cpp)" >&2; exit 2; }
command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is needed" >&2; exit 2; }
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF >/dev/null
cmake --build build-fuzz -j2 --target "fuzz_$target"
# The target writes small files for each input: keep them in memory when possible.
[ -w /dev/shm ] && export TMPDIR=/dev/shm
corpus=build-fuzz/corpus/$target
mkdir -p "$corpus"
[ -d "fuzz/corpus/$target" ] && cp -n "fuzz/corpus/$target"/* "$corpus"/
options=(-max_total_time="$seconds" -max_len=65536 -timeout=10 -artifact_prefix=build-fuzz/)
[ -f "fuzz/$target.dict" ] && options+=(-dict="fuzz/$target.dict")
case "$target" in
  # A script can ask for more memory than any machine has (arrays, strings doubled in a loop): one
  # allocation above 1 GB, or the process above 2.5 GB, is reported as out-of-memory.
  engine) options+=(-rss_limit_mb=2560 -malloc_limit_mb=1024) ;;
  *) options+=(-rss_limit_mb=2048) ;;
esac
case "$target" in
  # These print every fatal error, message box and refused file on standard error; keep only
  # libFuzzer's own lines and the sanitizers' reports (run the binary on a saved input to see all).
  engine|text|files|input) options+=(-close_fd_mask=2) ;;
esac
LSAN_OPTIONS=suppressions=fuzz/lsan.supp build-fuzz/fuzz/fuzz_"$target" "${options[@]}" "$corpus"
