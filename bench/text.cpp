// Drawing a full page of the message window (23 x 16 characters) with the glyph cache cold and
// warm, beside the floor: copying the same number of ready-made cells into the screen.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "platform/headless/headless.h"
#include "core/sjis.h"
#include "engine/engine.h"
#include "text/hooks.h"
#include "text/text.h"

namespace {

// 368 different common characters; `/` keeps the full last line from ending with a line feed.
std::string fullPage() {
    static const std::string text = [] {
        const std::string kana = sj("あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん"
                                    "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン");
        std::string kanji = sj("吾輩猫名前無何薄暗所泣事記憶人間見始生当付日月火水木金土山川田中大小上下左右東西南北春夏秋冬朝昼夜"
                               "時分今年先後前国語学校生徒先生友達家族父母兄弟姉妹子供男女手足目耳口鼻頭顔体心気元天雨雪風空海");
        std::string all = kana + kanji;
        std::string page;
        for (size_t i = 0; i < 368; ++i) page.append(all, (i * 2) % all.size(), 2);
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
BENCHMARK_MAIN();
