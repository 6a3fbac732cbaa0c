// Picture speed at 800 x 600: drawImage beside pixman doing the same blend on the same pixels, on
// the engine's 24-bit layout and on pixman's fastest destination (x8r8g8b8), and beside memcpy of the
// frame (the bandwidth floor); full scene compositions; one cross-fade frame beside pixman's blend
// through a constant mask.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>

#include "goals.h"

#include "graphics/graphics.h"
#include "platform/headless/headless.h"
#include "engine/engine.h"
#include "shell/shell.h"

namespace {

constexpr int W = 800, H = 600;

void fillPattern(Surface& s, int seed) {
    for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = static_cast<uint8_t>((i * 7 + seed * 13) ^ (i >> 9));
}

// An alpha picture: colour on the left, a mask with every level on the right.
ImageSurface alphaPicture(int w, int h) {
    ImageSurface img;
    img.dib.create(w * 2, h);
    fillPattern(img.dib, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* m = img.dib.at(w + x, y);
            m[0] = m[1] = m[2] = static_cast<uint8_t>((x + y) & 0xFF);
        }
    img.mode = ModeAlpha;
    return img;
}

// A standing image as games have them: an opaque figure with a soft edge, transparent around it.
ImageSurface figurePicture(int w, int h) {
    ImageSurface img = alphaPicture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
            double edge = (1.0 - (dx * dx + dy * dy)) * 60;  // > 1 inside, soft over the last few pixels
            int m = edge >= 1 ? 0 : edge <= 0 ? 255 : static_cast<int>(255 * (1 - edge));
            uint8_t* p = img.dib.at(w + x, y);
            p[0] = p[1] = p[2] = static_cast<uint8_t>(m);
        }
    return img;
}

void reportPixels(benchmark::State& state, int64_t pixelsPerIteration) {
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(pixelsPerIteration) * state.iterations() / 1e6,
                                                 benchmark::Counter::kIsRate);
}

ImageSurface figurePicture(int w, int h);

// Argument 0: a mask with every level everywhere (the worst case); 1: a figure with a soft edge.
ImageSurface benchPicture(const benchmark::State& state) {
    return state.range(0) == 0 ? alphaPicture(W, H) : figurePicture(W, H);
}

// drawImage of the whole picture over a patterned target of the same size, once per iteration.
void timeDrawImage(benchmark::State& state, ImageSurface& img) {
    Surface target;
    target.create(W, H);
    fillPattern(target, 2);
    for (auto _ : state) {
        drawImage(img, target, nullptr, 0, 0, W, H);
        benchmark::DoNotOptimize(target.pixels.data());
    }
    reportPixels(state, int64_t(W) * H);
}

void BM_DrawImageAlpha(benchmark::State& state) {
    ImageSurface img = benchPicture(state);
    timeDrawImage(state, img);
}

void BM_DrawImageOpacity(benchmark::State& state) {
    ImageSurface img;
    img.dib.create(W, H);
    fillPattern(img.dib, 3);
    img.mode = ModeCopy;
    img.opacity = 128;
    timeDrawImage(state, img);
}

// pixman's OVER of the same picture. range(1) picks pixman's formats:
//   0: a premultiplied a8r8g8b8 source (alpha 255 - mask) onto the engine's own 24-bit r8g8b8 pixels;
//   1: the same source onto x8r8g8b8, pixman's fastest destination;
//   2: an x8r8g8b8 source through an a8 mask (255 - mask) onto x8r8g8b8.
void BM_PixmanAlpha(benchmark::State& state) {
    ImageSurface img = benchPicture(state);
    int formats = static_cast<int>(state.range(1));
    std::vector<uint32_t> src(size_t(W) * H), colour(size_t(W) * H), target32(size_t(W) * H);
    std::vector<uint8_t> mask(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t* c = img.dib.at(x, y);
            uint32_t a = 255 - img.dib.at(W + x, y)[0];
            size_t i = size_t(y) * W + x;
            src[i] = a << 24 | (c[2] * a / 255) << 16 | (c[1] * a / 255) << 8 | (c[0] * a / 255);
            colour[i] = 0xFF000000u | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
            mask[i] = static_cast<uint8_t>(a);
        }
    Surface target;
    target.create(W, H);
    fillPattern(target, 2);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t* p = target.at(x, y);
            target32[size_t(y) * W + x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    pixman_image_t* s = formats == 2 ? pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, colour.data(), W * 4)
                                     : pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, src.data(), W * 4);
    pixman_image_t* m = formats == 2 ? pixman_image_create_bits(PIXMAN_a8, W, H, reinterpret_cast<uint32_t*>(mask.data()), W)
                                     : nullptr;
    pixman_image_t* d = formats == 0 ? pixman_image_create_bits(PIXMAN_r8g8b8, W, H,
                                                                reinterpret_cast<uint32_t*>(target.pixels.data()), target.stride)
                                     : pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, target32.data(), W * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, W, H);
        benchmark::DoNotOptimize(target.pixels.data());
        benchmark::DoNotOptimize(target32.data());
    }
    pixman_image_unref(s);
    if (m) pixman_image_unref(m);
    pixman_image_unref(d);
    reportPixels(state, int64_t(W) * H);
}

// pixman's OVER of an opaque picture through a constant 128 mask: drawImage with opacity, and the work
// of one cross-fade frame. range(0): 0 on the engine's 24-bit pixels, 1 on x8r8g8b8 (pixman's fastest).
void BM_PixmanOpacity(benchmark::State& state) {
    Surface picture;
    picture.create(W, H);
    fillPattern(picture, 3);
    Surface target;
    target.create(W, H);
    fillPattern(target, 2);
    std::vector<uint32_t> picture32(size_t(W) * H), target32(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t* p = picture.at(x, y);
            const uint8_t* t = target.at(x, y);
            picture32[size_t(y) * W + x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            target32[size_t(y) * W + x] = uint32_t(t[2]) << 16 | uint32_t(t[1]) << 8 | t[0];
        }
    bool wide = state.range(0) == 1;
    pixman_image_t* s = wide ? pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, picture32.data(), W * 4)
                             : pixman_image_create_bits(PIXMAN_r8g8b8, W, H,
                                                        reinterpret_cast<uint32_t*>(picture.pixels.data()), picture.stride);
    pixman_image_t* d = wide ? pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, target32.data(), W * 4)
                             : pixman_image_create_bits(PIXMAN_r8g8b8, W, H,
                                                        reinterpret_cast<uint32_t*>(target.pixels.data()), target.stride);
    pixman_color_t half{0, 0, 0, 0x8080};
    pixman_image_t* m = pixman_image_create_solid_fill(&half);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, W, H);
        benchmark::DoNotOptimize(target.pixels.data());
        benchmark::DoNotOptimize(target32.data());
    }
    pixman_image_unref(s);
    pixman_image_unref(m);
    pixman_image_unref(d);
    reportPixels(state, int64_t(W) * H);
}

void BM_MemcpyFrame(benchmark::State& state) {
    Surface a, b;
    a.create(W, H);
    b.create(W, H);
    fillPattern(a, 4);
    for (auto _ : state) {
        std::memcpy(b.pixels.data(), a.pixels.data(), a.pixels.size());
        benchmark::DoNotOptimize(b.pixels.data());
    }
    reportPixels(state, int64_t(W) * H);
}

// The scenes. range(0) 0, the worst case: background, three standing images and 60 sprites, all alpha
// pictures whose masks have every level everywhere, and the message window (a tinted box with a page
// of text). 1, a typical scene: the standing images are figures with soft edges and 20 sprites of
// mixed modes (half of them alpha pictures with masks of every level); no window.
struct SceneRig {
    HeadlessPlatform platform;
    Engine e{platform};
    explicit SceneRig(bool worst = false) {
        platform.setMaxMs(INT64_MAX / 2);
        initEngine(e);
        e.screen.screenWidth = W;
        e.screen.screenHeight = H;
        e.screen.displaySurface.create(W, H);
        ensureScreenSurfaces(e);
        fillPattern(e.gfx.background, 5);
        fillPattern(e.gfx.scene, 6);
        for (int i = 0; i < 3; ++i) {
            StandingImage& s = e.gfx.standing[i];
            s.pic = worst ? alphaPicture(300, 560) : figurePicture(300, 560);
            s.tag = "stand";
            s.x = 50 + 230 * i;
            s.y = 40;
        }
        int sprites = worst ? 60 : 20;
        for (int n = 0; n < sprites; ++n) {
            Sprite& s = e.gfx.sprites[static_cast<size_t>(n * (worst ? 7 : 37))];
            s.tag = "sprite";
            s.visible = true;
            s.x = (n * 131) % (W - 100);
            s.y = (n * 71) % (H - 100);
            if (worst || n % 2) {
                s.pic = alphaPicture(96, 96);
            } else {
                s.pic.dib.create(96, 96);
                fillPattern(s.pic.dib, n);
                s.pic.mode = ModeLeftUp;
            }
        }
        if (worst) showWindow();
    }
    // The window at the foot of the screen, tinted, with glyph-like coverage in every text cell.
    void showWindow() {
        TextWindow& w = e.text.window;
        w.left = 20;
        w.top = 400;
        w.right = W - 21;
        w.bottom = H - 11;
        w.background = 0x807060;
        w.composed = w.shown = true;
        TextLayer& L = e.text.layer;
        L.width = W;
        L.height = H;
        L.colour.assign(size_t(W) * H * 3, 255);
        L.coverage.assign(size_t(W) * H, 0);
        for (int y = w.top + 10; y < w.bottom - 10; ++y)
            for (int x = w.left + 10; x < w.right - 10; ++x)
                if ((x % 26) < 22 && (y % 28) < 24 && ((x * 5 + y * 3) % 7) < 3) L.coverage[size_t(y) * W + x] = 255;
    }
};

void BM_ComposeScene(benchmark::State& state) {
    SceneRig rig(state.range(0) == 0);
    for (auto _ : state) {
        composeScene(rig.e, nullptr);
        benchmark::DoNotOptimize(rig.e.gfx.scene.pixels.data());
    }
    reportPixels(state, int64_t(W) * H);
}

// A headless cross-fade draws 255 blended frames and a final copy; the time per frame is reported.
void BM_CrossFadeFrame(benchmark::State& state) {
    SceneRig rig;
    rig.e.gfx.effectBlank = 0;
    fillPattern(rig.e.screen.displaySurface, 7);
    constexpr int frames = 256;
    for (auto _ : state) {
        runEffect(rig.e, 10, 1000, "", nullptr);
        benchmark::DoNotOptimize(rig.e.screen.displaySurface.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
    reportPixels(state, int64_t(W) * H * frames);
}

}  // namespace

BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);
// Alpha pictures: argument 0 the worst case (every mask level everywhere), 1 the best case (a figure
// whose mask is all black or all white but for its soft edge).
BENCHMARK(BM_DrawImageAlpha)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanAlpha)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawImageOpacity)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanOpacity)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComposeScene)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrossFadeFrame)->Unit(benchmark::kMillisecond);

void drawingFrameGoals(const BenchRuns& runs, GoalPrinter& goals);  // drawing_frames.cpp
void layerFrameGoals(const BenchRuns& runs, GoalPrinter& goals);    // layer_frames.cpp

namespace {

void pictureGoals(const BenchRuns& runs, GoalPrinter& goals) {
    // pixman's fastest format for the every-level picture: whichever of its x8r8g8b8 paths is quicker.
    std::vector<double> ours = runs.seconds("BM_DrawImageAlpha/0");
    std::vector<double> premultiplied = runs.seconds("BM_PixmanAlpha/0/1"), masked = runs.seconds("BM_PixmanAlpha/0/2");
    std::vector<double> fastest = spreadOf(premultiplied).median < spreadOf(masked).median ? premultiplied : masked;
    goals.atLeast("alpha blend, every mask level, 800 x 600, speed / pixman's fastest (x8r8g8b8)",
                  spreadOf(ratios(fastest, ours)), 1.0, "%.2f", " x");
    std::vector<double> sceneMs;
    for (double t : runs.seconds("BM_ComposeScene/0")) sceneMs.push_back(t * 1e3);
    goals.below("full scene, worst case, 800 x 600", spreadOf(sceneMs), 1.5, "%.2f", " ms");
    // A cross-fade frame blends the effect's whole area, as pixman's OVER with a constant mask does.
    std::vector<double> frame;
    for (double t : runs.seconds("BM_CrossFadeFrame")) frame.push_back(t / 256);
    goals.atLeast("cross-fade frame, speed / pixman OVER with a constant mask (x8r8g8b8)",
                  spreadOf(ratios(runs.seconds("BM_PixmanOpacity/1"), frame)), 1.0, "%.2f", " x");
    drawingFrameGoals(runs, goals);
    layerFrameGoals(runs, goals);
}

}  // namespace

int main(int argc, char** argv) { return runBenchmarksWithGoals(argc, argv, pictureGoals); }
