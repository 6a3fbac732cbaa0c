// A layer plug-in in composition at 800 x 600: the scene composed with one layer sprite, beside the
// same scene without it plus the layer's own drawing called directly. Composition hands the layer
// the composed area only and adds nothing of its own.
#include <benchmark/benchmark.h>

#include "goals.h"
#include "engine/engine.h"
#include "graphics/graphics.h"
#include "platform/headless/headless.h"
#include "shell/shell.h"
#include "velmora/plugin.h"

namespace {

constexpr int W = 800, H = 600;

// A full-screen layer of the kind games use (fog, a tint): every pixel of the area is shaded.
int fogDraw(unsigned char* pixels, const VelmArea* a) {
    const int stride = (W * 3 + 3) & ~3;
    for (int y = a->top; y <= a->bottom; ++y) {
        unsigned char* p = pixels + static_cast<size_t>(H - 1 - y) * stride + a->left * 3;
        for (int x = a->left * 3; x < (a->right + 1) * 3; ++x, ++p) *p = static_cast<unsigned char>((*p * 3 + 255) >> 2);
    }
    return 0;
}

struct LayerRig {
    HeadlessPlatform platform;
    Engine e{platform};
    explicit LayerRig(bool withLayer) {
        platform.setMaxMs(INT64_MAX / 2);
        initEngine(e);
        e.screen.screenWidth = W;
        e.screen.screenHeight = H;
        e.screen.displaySurface.create(W, H);
        ensureScreenSurfaces(e);
        for (size_t i = 0; i < e.gfx.background.pixels.size(); ++i)
            e.gfx.background.pixels[i] = static_cast<uint8_t>(i * 7 ^ i >> 9);
        e.plugins.layers[0].draw = reinterpret_cast<void*>(&fogDraw);
        Sprite& s = e.gfx.sprites[10];
        s.tag = "*0";
        s.visible = withLayer;
        s.pic.dib.create(1, 1);
    }
};

void reportFrames(benchmark::State& state) {
    state.counters["Mpx/s"] = benchmark::Counter(double(W) * H * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void BM_ComposeLayer(benchmark::State& state) {
    LayerRig rig(state.range(0) == 1);
    for (auto _ : state) {
        composeScene(rig.e, nullptr);
        benchmark::DoNotOptimize(rig.e.gfx.scene.pixels.data());
    }
    reportFrames(state);
}

void BM_LayerDrawAlone(benchmark::State& state) {
    LayerRig rig(false);
    const VelmArea whole{0, 0, W - 1, H - 1};
    for (auto _ : state) {
        fogDraw(rig.e.gfx.scene.pixels.data(), &whole);
        benchmark::DoNotOptimize(rig.e.gfx.scene.pixels.data());
    }
    reportFrames(state);
}

}  // namespace

// 0: the scene without the layer sprite; 1: with it.
BENCHMARK(BM_ComposeLayer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayerDrawAlone)->Unit(benchmark::kMicrosecond);

void layerFrameGoals(const BenchRuns& runs, GoalPrinter& goals) {
    std::vector<double> without = runs.seconds("BM_ComposeLayer/0"), draw = runs.seconds("BM_LayerDrawAlone");
    std::vector<double> parts;
    for (size_t i = 0; i < without.size() && i < draw.size(); ++i) parts.push_back(without[i] + draw[i]);
    goals.atMost("scene with one layer, 800 x 600, time / (scene without it + the layer's own drawing)",
                 spreadOf(ratios(runs.seconds("BM_ComposeLayer/1"), parts)), 1.05, "%.3f", " x");
}
