// Drawing a full page of the message window (23 x 16 = 368 characters, every one different) with the
// glyph cache cold (each character rendered from the font: outline at three times the size, the
// filter down to the cell, the cache insert, then drawn) and warm (each drawn from the cache), beside
// the floor: copying the same number of ready-made cells into the screen.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "goals.h"
#include "platform/headless/headless.h"
#include "core/sjis.h"
#include "engine/engine.h"
#include "text/hooks.h"
#include "text/text.h"

namespace {

// 368 different characters: the kana, then the first kanji of the common set (Shift-JIS 0x8940 on,
// every one a character any Japanese font has); `/` keeps the full last line from ending with a line feed.
std::string fullPage() {
    static const std::string text = [] {
        std::string page = sj("あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん"
                              "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン");
        for (int lead = 0x89; page.size() < 368 * 2; ++lead)
            for (int trail = 0x40; trail <= 0xFC && page.size() < 368 * 2; ++trail) {
                if (trail == 0x7F) continue;
                page += static_cast<char>(lead);
                page += static_cast<char>(trail);
            }
        return page + "/";
    }();
    return text;
}

struct PageEngine {
    HeadlessPlatform platform;
    std::unique_ptr<Engine> e = std::make_unique<Engine>(platform);
    PageEngine() {
        e->screen.displaySurface.create(640, 480);
        initTextTables(*e);
        e->text.style.speed = 0;  // no delay between characters: the drawing alone is measured
        e->text.window.shown = e->text.window.composed = true;
    }
    void drawPage() {
        e->text.column = e->text.line = 0;
        displayText(*e, fullPage());
    }
};

void BM_TextPageCold(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        PageEngine p;
        state.ResumeTiming();
        p.drawPage();
        benchmark::DoNotOptimize(p.e->screen.displaySurface.pixels.data());
        state.PauseTiming();
        p.e.reset();
        state.ResumeTiming();
    }
}

void BM_TextPageWarm(benchmark::State& state) {
    PageEngine p;
    p.drawPage();
    for (auto _ : state) {
        p.drawPage();
        benchmark::DoNotOptimize(p.e->screen.displaySurface.pixels.data());
    }
    state.counters["cells"] = static_cast<double>(p.e->text.glyphs.cachedCells());
}

// The floor: 368 ready-made 26 x 26 cells copied into the screen, row by row.
void BM_CopyCellsFloor(benchmark::State& state) {
    Surface s;
    s.create(640, 480);
    std::vector<uint8_t> cell(26 * 26 * 3, 200);
    for (auto _ : state) {
        for (int c = 0; c < 368; ++c) {
            int x0 = 21 + (c % 23) * 26, y0 = 16 + (c / 23) * 28;
            for (int j = 0; j < 26; ++j) std::memcpy(s.row(y0 + j) + x0 * 3, &cell[size_t(j) * 78], 78);
        }
        benchmark::DoNotOptimize(s.pixels.data());
    }
}

}  // namespace

BENCHMARK(BM_CopyCellsFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextPageWarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextPageCold)->Unit(benchmark::kMillisecond)->Iterations(5);

namespace {

void textGoals(const BenchRuns& runs, GoalPrinter& goals) {
    auto ms = [](std::vector<double> v) {
        for (double& t : v) t *= 1e3;
        return spreadOf(v);
    };
    goals.below("cold text page, 368 distinct characters", ms(runs.seconds("BM_TextPageCold/iterations:5")), 6.0, "%.2f",
                " ms");
    goals.below("warm text page, 368 characters", ms(runs.seconds("BM_TextPageWarm")), 0.5, "%.3f", " ms");
}

}  // namespace

int main(int argc, char** argv) { return runBenchmarksWithGoals(argc, argv, textGoals); }
