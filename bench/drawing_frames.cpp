// The drawing commands' frames at 800 x 600, each beside memcpy of the frame (BM_MemcpyFrame in
// pictures.cpp, the bandwidth floor): the monochrome and negative filters together, one quake frame
// and one flushout frame.
#include <benchmark/benchmark.h>

#include "goals.h"
#include "graphics/drawing.h"

namespace {

constexpr int W = 800, H = 600;

Surface patterned(int seed) {
    Surface s;
    s.create(W, H);
    for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = static_cast<uint8_t>((i * 7 + seed * 13) ^ (i >> 9));
    return s;
}

void reportFrames(benchmark::State& state) {
    state.counters["Mpx/s"] = benchmark::Counter(double(W) * H * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

// Negative before the tint: both filters over the whole screen, as composition applies them.
void BM_MonocroNegaFrame(benchmark::State& state) {
    Surface s = patterned(1);
    ScreenFilters f;
    f.negative = 1;
    f.monochrome = true;
    f.red = 0xFF, f.green = 0xD8, f.blue = 0xA0;
    for (auto _ : state) {
        applyScreenFilters(s, {0, 0, W - 1, H - 1}, f);
        benchmark::DoNotOptimize(s.pixels.data());
    }
    reportFrames(state);
}

void BM_QuakeFrame(benchmark::State& state) {
    Surface from = patterned(2), to = patterned(3);
    int n = 0;
    for (auto _ : state) {
        shakeFrame(from, to, (n % 7) - 3, ((n / 7) % 7) - 3);
        ++n;
        benchmark::DoNotOptimize(to.pixels.data());
    }
    reportFrames(state);
}

void BM_FlushoutFrame(benchmark::State& state) {
    Surface display = patterned(4), work = patterned(5), scene = patterned(6);
    int i = 4;
    for (auto _ : state) {
        flushoutFrame(display, work, scene, i);
        i = i == 31 ? 4 : i + 1;
        benchmark::DoNotOptimize(scene.pixels.data());
    }
    reportFrames(state);
}

}  // namespace

BENCHMARK(BM_MonocroNegaFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuakeFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlushoutFrame)->Unit(benchmark::kMicrosecond);

void drawingFrameGoals(const BenchRuns& runs, GoalPrinter& goals) {
    std::vector<double> floor = runs.seconds("BM_MemcpyFrame");
    for (const char* name : {"BM_MonocroNegaFrame", "BM_QuakeFrame", "BM_FlushoutFrame"})
        goals.atMost(std::string(name + 3) + ", 800 x 600, time / memcpy of the frame",
                     spreadOf(ratios(runs.seconds(name), floor)), 4.0, "%.2f", " x");
}
