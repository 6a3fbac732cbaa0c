// Picture speed at 800 x 600: drawImage beside pixman doing the same blend on the same pixels and
// beside memcpy of the frame (the bandwidth floor); a full scene composition; one cross-fade frame.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>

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

// pixman's OVER onto the same 24-bit pixels: a premultiplied source whose alpha is 255 - mask.
void BM_PixmanAlpha(benchmark::State& state) {
    ImageSurface img = benchPicture(state);
    std::vector<uint32_t> src(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t* c = img.dib.at(x, y);
            uint32_t a = 255 - img.dib.at(W + x, y)[0];
            src[size_t(y) * W + x] = a << 24 | (c[2] * a / 255) << 16 | (c[1] * a / 255) << 8 | (c[0] * a / 255);
        }
    Surface target;
    target.create(W, H);
    fillPattern(target, 2);
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, src.data(), W * 4);
    pixman_image_t* d =
        pixman_image_create_bits(PIXMAN_r8g8b8, W, H, reinterpret_cast<uint32_t*>(target.pixels.data()), target.stride);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, W, H);
        benchmark::DoNotOptimize(target.pixels.data());
    }
    pixman_image_unref(s);
    pixman_image_unref(d);
    reportPixels(state, int64_t(W) * H);
}

// pixman's OVER of an opaque 24-bit picture through a constant 128 mask: drawImage with opacity.
void BM_PixmanOpacity(benchmark::State& state) {
    Surface picture;
    picture.create(W, H);
    fillPattern(picture, 3);
    Surface target;
    target.create(W, H);
    fillPattern(target, 2);
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_r8g8b8, W, H, reinterpret_cast<uint32_t*>(picture.pixels.data()),
                                                 picture.stride);
    pixman_image_t* d =
        pixman_image_create_bits(PIXMAN_r8g8b8, W, H, reinterpret_cast<uint32_t*>(target.pixels.data()), target.stride);
    pixman_color_t half{0, 0, 0, 0x8080};
    pixman_image_t* m = pixman_image_create_solid_fill(&half);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, W, H);
        benchmark::DoNotOptimize(target.pixels.data());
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

// A typical scene: background, three alpha standing images (figures with soft edges), 20 sprites of
// mixed modes (half of them alpha pictures with masks of every level).
struct SceneRig {
    HeadlessPlatform platform;
    Engine e{platform};
    SceneRig() {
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
            s.pic = figurePicture(300, 560);
            s.tag = "stand";
            s.x = 50 + 230 * i;
            s.y = 40;
        }
        for (int n = 0; n < 20; ++n) {
            Sprite& s = e.gfx.sprites[static_cast<size_t>(n * 37)];
            s.tag = "sprite";
            s.visible = true;
            s.x = (n * 131) % (W - 100);
            s.y = (n * 71) % (H - 100);
            if (n % 2) {
                s.pic = alphaPicture(96, 96);
            } else {
                s.pic.dib.create(96, 96);
                fillPattern(s.pic.dib, n);
                s.pic.mode = ModeLeftUp;
            }
        }
    }
};

void BM_ComposeScene(benchmark::State& state) {
    SceneRig rig;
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
BENCHMARK(BM_DrawImageAlpha)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanAlpha)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawImageOpacity)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanOpacity)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComposeScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrossFadeFrame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
