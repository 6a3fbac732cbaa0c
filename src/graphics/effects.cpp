// Transitions: runEffect brings a composed area of the scene onto the display through one of the
// numbered effects, frame by frame on the platform clock; and the effect commands.
#include <algorithm>
#include <cstring>

#include "graphics/graphics.h"
#include "core/blend_rows.h"
#include "engine/input_state.h"
#include "core/sjis.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/variables.h"
#include "engine/engine.h"
#include "window/window.h"

// True while the reader's skip mode is on or the Control key is held; runEffect checks it to cut a
// transition or to run it at an eighth of its time.
bool skipping(Engine& e) { return e.read.skipMode || e.platform.keyHeld(KeyControl); }

namespace {

// The state one transition works on.
struct Run {
    // Everything below is a reference or a copy taken once per transition, so a Run lives only as
    // long as the call that makes it.
    Engine& e;
    // Inclusive bounds, already clipped to the screen by runEffect; the effects loop with <= over
    // them.
    Rect area;
    int32_t d;  // duration in ms
    int sw, sh;
    Surface& display;
    Surface& scene;
    Surface& work;
    Run(Engine& en, const Rect& a, int32_t dur)
        : e(en), area(a), d(dur), sw(en.screen.screenWidth), sh(en.screen.screenHeight), display(en.screen.displaySurface),
          scene(en.gfx.scene), work(en.gfx.work) {}

    uint32_t now() { return e.platform.nowMs(); }
    // Sleeps what is left of t ms counted from the start of the step.
    void waitRest(uint32_t stepStart, int64_t t) {
        // Subtracting in uint32_t before widening keeps the elapsed time right when the
        // millisecond clock wraps: start 0xFFFFFFF0 and now 0x10 give 32.
        int64_t elapsed = static_cast<int64_t>(now() - stepStart);
        if (t > elapsed) e.platform.sleepMs(static_cast<uint32_t>(t - elapsed));
    }
    void show(const Surface& s, const Rect& r) { presentToWindow(e, s, r); }
    void showArea(const Surface& s) { show(s, area); }
    // Inclusive, like area: a 640×480 screen gives {0, 0, 639, 479}.
    Rect whole() const { return {0, 0, sw - 1, sh - 1}; }
};

void blinds(Run& r, bool vertical, bool reverse) {
    // Step m copies every 16th column or row starting at offset m, so after the 16 steps offsets 0
    // to 15 cover the whole area; the total wait is about d.
    for (int step = 0; step < 16; ++step) {
        uint32_t start = r.now();
        pumpOnce(r.e);
        int m = reverse ? 15 - step : step;
        if (vertical) {
            for (int x = r.area.left + m; x <= r.area.right; x += 16) copyRect(r.scene, r.display, {x, r.area.top, x, r.area.bottom});
        } else {
            for (int y = r.area.top + m; y <= r.area.bottom; y += 16) copyRect(r.scene, r.display, {r.area.left, y, r.area.right, y});
        }
        r.showArea(r.display);
        r.waitRest(start, r.d / 16);
    }
}

// A soft-edged wipe: each step copies 24 lines spread 23 apart, so a band of partial lines leads the edge.
void softWipe(Run& r, bool vertical, bool reverse) {
    int size = vertical ? r.sh : r.sw;
    // The step count and the time per step are scaled together so the wipe lasts about d: a
    // 480-row screen gives t = 1009, 43 steps of d/42 each; a 640-column screen gives t = 1169, 49
    // steps of d/48.
    int t = vertical ? size * 1010 / 480 - 1 : size * 1170 / 640 - 1;
    int64_t stepTime = vertical ? int64_t(r.d) * size / 20160 : int64_t(r.d) * size / 30720;
    int lo = vertical ? r.area.top : r.area.left, hi = vertical ? r.area.bottom : r.area.right;
    int steps = t / 24 + 1;
    for (int i = 0; i < steps; ++i) {
        uint32_t start = r.now();
        pumpOnce(r.e);
        int s = reverse ? t - 24 * i : 24 * i;
        for (int k = 0; k < 24; ++k) {
            // Lines s, s − 23, … s − 529 are copied this step; those outside the area are skipped,
            // and finish copies whatever remains.
            int line = s - 23 * k;
            if (line < lo || line > hi) continue;
            if (vertical) copyRect(r.scene, r.display, {r.area.left, line, r.area.right, line});
            else copyRect(r.scene, r.display, {line, r.area.top, line, r.area.bottom});
        }
        r.showArea(r.display);
        r.waitRest(start, stepTime);
    }
}

// Scrolls the whole display by (dx, dy) pixels (the uncovered band keeps its old pixels).
void scrollDisplay(Surface& s, int dx, int dy) {
    if (dx) {
        size_t bytes = static_cast<size_t>(s.width - std::abs(dx)) * 3;
        for (int y = 0; y < s.height; ++y) {
            uint8_t* row = s.row(y);
            // memmove, not memcpy, because the source and target ranges overlap within the row.
            if (dx > 0) std::memmove(row + dx * 3, row, bytes);
            else std::memmove(row, row - dx * 3, bytes);
        }
    }
    if (dy > 0) {  // down: row y takes row y - dy (rows are stored bottom-up)
        // Walking from the last row down reads each source row y − dy before the loop overwrites
        // it.
        for (int y = s.height - 1; y >= dy; --y) std::memcpy(s.row(y), s.row(y - dy), static_cast<size_t>(s.stride));
    } else if (dy < 0) {
        // Here the source row y − dy lies above y, so the loop walks upward for the same reason.
        for (int y = 0; y < s.height + dy; ++y) std::memcpy(s.row(y), s.row(y - dy), static_cast<size_t>(s.stride));
    }
}

void scrollIn(Run& r, int number) {
    Rect all = r.whole();
    bool horizontal = number == 11 || number == 12;
    // Eight columns or six rows enter per frame, and the time per frame makes the whole scroll
    // last about d: 640 columns give 80 frames of d/80, and 480 rows give 80 frames of d/80.
    int64_t stepTime = horizontal ? int64_t(r.d) * r.sw / 51200 : int64_t(r.d) * r.sh / 38400;
    auto frame = [&](int dx, int dy, int srcPos, int dstPos) {
        uint32_t start = r.now();
        pumpOnce(r.e);
        scrollDisplay(r.display, dx, dy);
        if (horizontal) blit(r.scene, srcPos, 0, r.display, dstPos, 0, 8, r.sh);
        else blit(r.scene, 0, srcPos, r.display, 0, dstPos, r.sw, 6);
        r.show(r.display, all);
        r.waitRest(start, stepTime);
    };
    switch (number) {
    // Each frame shifts the display by one strip and blits the next strip of the scene into the
    // band the shift left behind; 12 and 14 take the strips in the opposite order, from the
    // opposite edge.
    case 11: for (int n = r.sw - 8; n >= 0; n -= 8) frame(8, 0, n, 0); break;
    case 12: for (int n = 0; n < r.sw - 7; n += 8) frame(-8, 0, n, r.sw - 8); break;
    case 13: for (int n = r.sh - 6; n >= 0; n -= 6) frame(0, 6, n, 0); break;
    default: for (int n = 0; n <= r.sh - 6; n += 6) frame(0, -6, n, r.sh - 6); break;
    }
}

// Each frame blends every other byte of the area (alternately the even and the odd ones) of the scene
// at `level` over the old display, into the work surface.
void crossFade(Run& r) {
    // The work surface starts as the old display, so the bytes not blended in a frame still hold
    // earlier content.
    r.work.pixels = r.display.pixels;
    int level = 1;
    for (int parity = 0;; parity ^= 1) {
        uint32_t start = r.now();
        pumpOnce(r.e);
        int bytes = (r.area.right - r.area.left + 1) * 3;
        for (int y = r.area.top; y <= r.area.bottom; ++y)
            blendConstantRowInto(r.work.at(r.area.left, y), r.scene.at(r.area.left, y), r.display.at(r.area.left, y),
                                 255 - level, bytes, parity);
        r.showArea(r.work);
        if (level == 255) break;
        int64_t elapsed = static_cast<int64_t>(r.now() - start);
        // The level advances in proportion to the time the frame took: d = 1000 and a 12 ms frame
        // add 3. A duration of zero or less jumps straight to 255, so the next frame is the last.
        int64_t v = r.d > 0 ? elapsed * 256 / r.d : 255;
        // A frame quicker than d/256 would not advance at all, so it sleeps that long and advances
        // by one.
        if (v == 0) {
            r.waitRest(start, r.d / 256);
            v = 1;
        }
        level = static_cast<int>(std::min<int64_t>(255, level + v));
    }
}

// Tiles the mask picture over the work surface; its blue bytes are the mask values.
void tileMask(Run& r, const std::string& maskTag) {
    ImageSurface mask;
    loadImageTagJpegAware(r.e, mask, maskTag);
    mask.mode = ModeCopy;
    int mw = mask.visibleWidth(), mh = mask.height();
    // An empty mask leaves the work surface as it was.
    if (mw <= 0 || mh <= 0) return;
    for (int y = 0; y < r.sh; y += mh)
        for (int x = 0; x < r.sw; x += mw) drawImage(mask, r.work, nullptr, x, y, r.sw, r.sh);
}

void maskThreshold(Run& r, const std::string& maskTag) {
    tileMask(r, maskTag);
    // At least 1, so the division below cannot be by zero: d = 1000 gives a slice of 3 ms, and a
    // 10 ms frame advances the level by 3.
    int64_t slice = std::max<int64_t>(1, r.d / 256);
    // The loop stops once the level reaches 255 without drawing that frame; finish then shows the
    // scene in full.
    for (int64_t level = 1; level < 255;) {
        uint32_t start = r.now();
        pumpOnce(r.e);
        const int pixels = r.area.right - r.area.left + 1;
        for (int y = r.area.top; y <= r.area.bottom; ++y)
            revealRowAtLevel(r.display.at(r.area.left, y), r.work.at(r.area.left, y), r.scene.at(r.area.left, y), pixels,
                             static_cast<int>(level));
        r.showArea(r.display);
        int64_t u = static_cast<int64_t>(r.now() - start) / slice;
        if (u == 0) {
            r.waitRest(start, r.d / 256);
            u = 1;
        }
        level += u;
    }
}

void maskFade(Run& r, const std::string& maskTag) {
    tileMask(r, maskTag);
    // A copy of the display from before the fade, so every frame blends from the same starting
    // picture.
    Surface old = r.display;
    // State for each channel byte of the screen, indexed by row times screen width; fadeRowAtLevel
    // receives the slice for each row of the area.
    std::vector<uint8_t> done(static_cast<size_t>(r.sw) * static_cast<size_t>(r.sh) * 3, 0);  // per pixel byte
    for (int64_t level = 1; level <= 511;) {
        uint32_t start = r.now();
        pumpOnce(r.e);
        const int pixels = r.area.right - r.area.left + 1;
        for (int y = r.area.top; y <= r.area.bottom; ++y)
            fadeRowAtLevel(r.display.at(r.area.left, y), old.at(r.area.left, y), r.scene.at(r.area.left, y),
                           r.work.at(r.area.left, y), done.data() + (static_cast<size_t>(y) * r.sw + r.area.left) * 3, pixels,
                           static_cast<int>(level));
        r.showArea(r.display);
        int64_t elapsed = static_cast<int64_t>(r.now() - start);
        // As in crossFade, but over 512 levels: d = 1000 and a 10 ms frame add 5.
        int64_t w = r.d > 0 ? elapsed * 512 / r.d : 512;
        if (w == 0) {
            r.waitRest(start, r.d / 512);
            w = 1;
        }
        level += w;
    }
}

// Each block (aligned to the bottom-left corner) takes the colour of its bottom-left pixel.
void mosaicFrame(const Surface& from, Surface& to, int size) {
    for (int by = 0; by < from.height; by += size) {  // storage rows: by 0 is the bottom row
        for (int bx = 0; bx < from.width; bx += size) {
            // Indexes both surfaces with from's width and height, so `to` must be at least that
            // large.
            const uint8_t* c = from.pixels.data() + static_cast<size_t>(by) * from.stride + bx * 3;
            uint8_t b = c[0], g = c[1], red = c[2];
            for (int y = by; y < std::min(by + size, from.height); ++y) {
                uint8_t* p = to.pixels.data() + static_cast<size_t>(y) * to.stride + bx * 3;
                for (int x = bx; x < std::min(bx + size, from.width); ++x, p += 3) {
                    p[0] = b;
                    p[1] = g;
                    p[2] = red;
                }
            }
        }
    }
}

void mosaic(Run& r, bool in) {
    static const int sizes[] = {5, 10, 20, 40, 80, 160};
    // Screens under 640 wide skip the 160-pixel block size. Each frame is held for d/5 there and
    // for d/10 otherwise.
    int count = r.sw < 640 ? 5 : 6;
    Surface old;
    // Mosaicking out pixelates a copy of the old display, because display is the target that gets
    // overwritten.
    if (!in) old = r.display;
    const Surface& from = in ? r.scene : old;
    int64_t hold = r.sw < 640 ? r.d / 5 : r.d / 10;
    for (int i = 0; i < count; ++i) {
        uint32_t start = r.now();
        pumpOnce(r.e);
        // In: blocks shrink from the largest size down to 5 over the scene; out: they grow from 5
        // over the old picture.
        mosaicFrame(from, r.display, sizes[in ? count - 1 - i : i]);
        r.show(r.display, r.whole());
        r.waitRest(start, hold);
    }
}

void hold(Run& r) {
    r.work.pixels = r.display.pixels;
    for (int i = 0; i < 10; ++i) {
        uint32_t start = r.now();
        // Pumps pending events at most sh times per frame, stopping at the first call that returns
        // false.
        for (int k = 0; k < r.sh && pumpOnce(r.e); ++k) {}
        r.show(r.display, r.whole());
        r.work.pixels = r.display.pixels;
        r.waitRest(start, r.d / 10);
    }
}

void finish(Run& r, int number) {
    // Copies the clipped area of the scene onto the display, so every effect that reaches this
    // point ends on exactly the scene whatever its last frame drew.
    copyRect(r.scene, r.display, r.area);
    r.showArea(r.display);
    if (number != 1 && r.e.gfx.effectBlank > 0) r.e.platform.sleepMs(static_cast<uint32_t>(r.e.gfx.effectBlank));
}

}  // namespace

void runEffect(Engine& e, int32_t number, int32_t d, const std::string& mask, const Rect* rect) {
    ensureScreenSurfaces(e);
    Graphics& g = e.gfx;
    int sw = e.screen.screenWidth, sh = e.screen.screenHeight;
    // With no rect given, the transition covers the whole screen; a given rect is clipped to the
    // screen below.
    Rect area = rect ? *rect : Rect{0, 0, sw - 1, sh - 1};
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, 0);
    area.right = std::min(area.right, sw - 1);
    area.bottom = std::min(area.bottom, sh - 1);

    // Library effects run only at speeds other than 2 and when not cut by effectcut while
    // skipping; otherwise 99 falls through and becomes effect 1 below.
    if (number == 99 && g.effectSpeed != 2 && !(g.effectCut && skipping(e))) {
        // Speed 1 halves the time and skipping divides it by 8 again: d = 1600 gives 800, then
        // 100.
        int32_t libraryTime = g.effectSpeed == 1 ? d / 2 : d;
        if (skipping(e)) libraryTime /= 8;
        if (!area.empty() && g.effectLibrary) g.effectLibrary(e, area, mask, libraryTime);
        Run r(e, area, libraryTime);
        if (!area.empty()) finish(r, 99);
        g.dirty = {};
        return;
    }
    // Effect 0 returns before the dirty area is cleared.
    if (number == -1) fatalScriptError(e, "エラー", "未定義のエフェクトを使いました");
    if (number == 0) return;
    g.dirty = {};
    if (g.effectSpeed == 1) d /= 2;
    // Speed 2 turns every effect into the cut, number 1.
    if (g.effectSpeed == 2) number = 1;
    // Checked before skipping can turn the effect into a cut, so a missing mask stops the script
    // even while skipping.
    if ((number == 15 || number == 18) && mask.empty())
        fatalScriptError(e, "エラー", "エフェクトの三番目の画像指定がありません。");
    if (skipping(e)) {
        if (g.effectCut) number = 1;
        else d /= 8;
    }
    // The dirty area is already cleared, so an area clipped to nothing still counts as drawn.
    if (area.empty()) return;
    Run r(e, area, d);
    switch (number) {
    case 1: break;
    case 2: case 3: blinds(r, true, number == 3); break;
    case 4: case 5: blinds(r, false, number == 5); break;
    case 6: case 7: softWipe(r, false, number == 7); break;
    case 8: case 9: softWipe(r, true, number == 9); break;
    case 10: crossFade(r); break;
    case 11: case 12: case 13: case 14: scrollIn(r, number); break;
    case 15: maskThreshold(r, mask); break;
    case 16:
    case 90:
        if (number == 16) mosaic(r, false);
        else hold(r);
        // Mosaic-out and hold skip finish, so the display keeps their last frame, and the whole
        // screen is marked dirty instead.
        if (g.effectBlank > 0) e.platform.sleepMs(static_cast<uint32_t>(g.effectBlank));
        markScreenDirty(e);
        return;
    // The whole screen, because the mosaic changed pixels outside a smaller area too.
    case 17: mosaic(r, true); r.area = r.whole(); break;
    case 18: maskFade(r, mask); break;
    default: fatalScriptError(e, "エラー", "不正なエフェクト番号です。EFFECT命令をチェックしてください。");
    }
    finish(r, number);
}

namespace {

// The arguments after the effect number: base, then duration unless base is 1, then the mask for 15 and 18.
void readEffectDefinition(Engine& e, UserEffect& u) {
    u.base = readNumericArgument(e);
    // With base 1 the duration and the mask are not read, and the fields keep whatever values they
    // held before.
    if (u.base == 1) return;
    expectComma(e);
    u.duration = readNumericArgument(e);
    if (u.base == 15 || u.base == 18) {
        expectComma(e);
        u.mask = readStringArgument(e);
    }
}

void cmdEffect(Engine& e) {
    int32_t n = readNumericArgument(e);
    // Numbers 0 and 1 are excluded here, and anything above 255 is out of range for the effects
    // table.
    if (n < 2 || n > 255) fatalScriptError(e, "パラメータエラー", "effect命令の第一パラメータは2～255です。");
    expectComma(e);
    readEffectDefinition(e, e.gfx.effects[static_cast<size_t>(n)]);
}

void cmdWindoweffect(Engine& e) { readEffectDefinition(e, e.gfx.windowEffect); }
void cmdSeteffectspeed(Engine& e) { e.gfx.effectSpeed = readNumericArgument(e); }

void cmdGeteffectspeed(Engine& e) {
    // The returned number identifies the numeric variable given as the argument; the current speed
    // is stored into it.
    int32_t n = readNumberVariable(e, "geteffectspeedの第一引数は数字変数です。");
    storeClamped(e, n, e.gfx.effectSpeed);
}

void cmdEffectblank(Engine& e) { e.gfx.effectBlank = readNumericArgument(e); }
// Only set here: no command in this set clears it again.
void cmdEffectcut(Engine& e) { e.gfx.effectCut = true; }

}  // namespace

void registerEffectCommands(CommandTable& t) {
    t.add("effect", cmdEffect);
    t.add("windoweffect", cmdWindoweffect);
    t.add("seteffectspeed", cmdSeteffectspeed);
    t.add("geteffectspeed", cmdGeteffectspeed);
    t.add("effectblank", cmdEffectblank);
    t.add("effectcut", cmdEffectcut);
}
