// Screen shakes and the flash, drawn straight into the window while the script waits on the platform
// clock (quake, quakex, quakey, flushout/yugami), and the cylinder test picture of panoramatest.
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "graphics/drawing.h"
#include "graphics/graphics.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/values.h"

namespace {

// Holds the frame shown at `start` for ms milliseconds, sleeping a millisecond at a time.
void holdFrame(Engine& e, uint32_t start, int64_t ms) {
    while (static_cast<int64_t>(e.platform.nowMs() - start) < ms) e.platform.sleepMs(1);
}

// displaySurface at (dx, dy) in the window.
void showShifted(Engine& e, int64_t dx, int64_t dy) {
    auto fit = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -100000, 100000)); };
    Surface& w = windowPicture(e);
    shakeFrame(e.screen.displaySurface, w, fit(dx), fit(dy));
    presentToWindow(e, w, wholeScreen(e));
}

void cmdQuake(Engine& e) {
    int32_t amplitude = readNumericArgument(e);
    expectComma(e);
    int32_t duration = readNumericArgument(e);
    for (int32_t n = 0; n < duration / 100; ++n) {
        uint32_t start = e.platform.nowMs();
        int32_t r1 = nextRandom(e), r2 = nextRandom(e);
        showShifted(e, int64_t(amplitude) * (r1 % 7 - 3), int64_t(amplitude) * (r2 % 7 - 3));
        holdFrame(e, start, 100);
    }
    presentToWindow(e, e.screen.displaySurface, wholeScreen(e));
}

// The damped sweeps: at level L the offset goes 0 → 4·stepUnit·L → 0 → −4·stepUnit·L → 0 in 16 steps.
// Sweeps beyond any screen show nothing more, so the levels stop at 1000.
void dampedShake(Engine& e, bool horizontal, int stepUnit) {
    int32_t amplitude = readNumericArgument(e);
    expectComma(e);
    int32_t duration = readNumericArgument(e);
    amplitude = std::min(amplitude, 1000);
    if (amplitude > 0) {
        static const int sweep[16] = {1, 2, 3, 4, 3, 2, 1, 0, -1, -2, -3, -4, -3, -2, -1, 0};
        int64_t stepTime = duration / (int64_t(amplitude) * 16);
        for (int level = amplitude; level >= 1; --level)
            for (int m : sweep) {
                uint32_t start = e.platform.nowMs();
                int64_t offset = int64_t(m) * stepUnit * level;
                showShifted(e, horizontal ? offset : 0, horizontal ? 0 : offset);
                holdFrame(e, start, stepTime);
            }
    }
    presentToWindow(e, e.screen.displaySurface, wholeScreen(e));
}

void cmdQuakex(Engine& e) { dampedShake(e, true, 4); }
void cmdQuakey(Engine& e) { dampedShake(e, false, 3); }

// Zooms into the centre of the display, whitening it, over the scene; the screen ends white.
void cmdFlushout(Engine& e) {
    int32_t duration = readNumericArgument(e);
    ensureScreenSurfaces(e);
    Graphics& g = e.gfx;
    copyRect(windowPicture(e), g.work, wholeScreen(e));
    for (int i = 4; i <= 31; ++i) {
        uint32_t start = e.platform.nowMs();
        flushoutFrame(e.screen.displaySurface, g.work, g.scene, i);
        presentToWindow(e, g.scene, wholeScreen(e));
        holdFrame(e, start, duration / 27);
    }
    e.screen.displaySurface.fill(255, 255, 255);
    g.scene.fill(255, 255, 255);
    g.background.fill(255, 255, 255);
    presentToWindow(e, e.screen.displaySurface, wholeScreen(e));
}

// The composed scene bent like a cylinder: each column's middle rows stretched over its height.
void cmdPanoramatest(Engine& e) {
    composeScene(e, nullptr);
    Surface& scene = e.gfx.scene;
    const Surface flat = scene;
    int W = e.screen.screenWidth, H = e.screen.screenHeight;
    for (int x = 0; x < W; ++x) {
        double c = std::cos((x - W / 2) * 3.14 / W);
        int s = static_cast<int>(std::fabs(W * (1 - c) / 24));
        if (H - 2 * s <= 0) continue;
        stretchAreaAverage(flat, {x, s, 1, H - 2 * s}, scene, {x, 0, 1, H});
    }
    presentToWindow(e, scene, wholeScreen(e));
}

}  // namespace

void registerShakeCommands(CommandTable& t) {
    t.add("quake", cmdQuake);
    t.add("quakex", cmdQuakex);
    t.add("quakey", cmdQuakey);
    t.add("flushout", cmdFlushout);
    t.add("yugami", cmdFlushout);
    t.add("panoramatest", cmdPanoramatest);
}
