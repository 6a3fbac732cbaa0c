// Loading and label-scanning a 20 MB script with 10,000 labels, and a jump to the last label,
// beside reading the same file into memory (the floor any loader stands on).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/game_files.h"
#include "platform/headless/headless.h"
#include "platform/system_files.h"
#include "script/labels.h"
#include "script/source/source.h"
#include "engine/engine.h"
#include "shell/shell.h"

namespace {

struct BigScript {
    std::string dir;
    BigScript() {
        dir = makeTempDir();
        std::string text = "*define\ngame\n*start\nend\n";
        const std::string body = "mov %1,%2+3:add %1,1 ;a comment to make lines of a usual length\n";
        size_t perLabel = 20u * 1024 * 1024 / 10000 / body.size();
        for (int l = 0; l < 9998; ++l) {
            text += "*label" + std::to_string(l) + "\n";
            for (size_t i = 0; i < perLabel; ++i) text += body;
        }
        std::ofstream(dir + "/0.txt", std::ios::binary) << text;
    }
    ~BigScript() { removeTree(dir); }
};

const BigScript& script() {
    static BigScript s;
    return s;
}

void BM_ReadFileFloor(benchmark::State& state) {
    std::vector<char> data;
    for (auto _ : state) {
        readWholeFile(script().dir + "/0.txt", data);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

void BM_LoadAndScanLabels(benchmark::State& state) {
    HeadlessPlatform p;
    Engine e(p);
    e.files.setRoot(script().dir);
    for (auto _ : state) {
        loadScript(e.src, e.files);
        scanLabels(e);
        benchmark::DoNotOptimize(e.labels.entries.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * e.src.length);
    state.counters["labels"] = static_cast<double>(e.labels.entries.size());
}

void BM_JumpToLastLabel(benchmark::State& state) {
    HeadlessPlatform p;
    Engine e(p);
    e.files.setRoot(script().dir);
    loadScript(e.src, e.files);
    scanLabels(e);
    for (auto _ : state) {
        jumpToLabel(e, "label9997");
        benchmark::DoNotOptimize(e.src.scriptPos);
    }
}

}  // namespace

BENCHMARK(BM_ReadFileFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndScanLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JumpToLastLabel);
BENCHMARK_MAIN();
