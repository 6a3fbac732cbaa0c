// The message window as a layer of the scene: composition draws its background and the text layer
// over the pictures; showing and hiding it recomposes its rectangle, with the window effect.
#include <algorithm>
#include <cstring>

#include "core/blend_rows.h"
#include "engine/engine.h"
#include "graphics/graphics.h"

namespace {

// Multiplies each channel of the inclusive rectangle by the matching byte of rgb, given in B, G, R
// order; pure white returns at once and leaves the pixels untouched.
void multiplyByColour(Surface& s, const Rect& r, int32_t rgb) {
    if ((rgb & 0xFFFFFF) == 0xFFFFFF) return;
    const uint8_t weights[3] = {static_cast<uint8_t>(rgb & 0xFF), static_cast<uint8_t>((rgb >> 8) & 0xFF),
                                static_cast<uint8_t>((rgb >> 16) & 0xFF)};
    for (int y = r.top; y <= r.bottom; ++y) multiplyRow(s.row(y) + r.left * 3, weights, r.right - r.left + 1);
}

void darken(Surface& s, int x, int y, uint8_t a) {
    if (a == 0 || x < 0 || y < 0 || x >= s.width || y >= s.height) return;
    // Each channel is looked up in the blend-table row for 255 - a; a = 0 and points off the
    // surface do nothing.
    const uint8_t* keep = blendTable().t[255 - a];
    uint8_t* p = s.row(y) + x * 3;
    p[0] = keep[p[0]];
    p[1] = keep[p[1]];
    p[2] = keep[p[2]];
}

}  // namespace

void drawTextLayer(Engine& e, Surface& s, const Rect& r) {
    const TextLayer& L = e.text.layer;
    const TextStyle& st = e.text.style;
    bool shadow = e.text.window.shadow;
    // Only the right and bottom edges are clipped, to the text layer's last column and row.
    Rect c{r.left, r.top, std::min(r.right, L.width - 1), std::min(r.bottom, L.height - 1)};
    if (c.empty()) return;
    auto inside = [&](int x, int y) { return x >= c.left && x <= c.right && y >= c.top && y <= c.bottom; };
    // With a shadow offset, every covered pixel first darkens the target at its offset, so the
    // text blended below lies over its shadow; offsets landing outside the clipped area are
    // skipped.
    if (shadow && st.shadowOffsetSet) {
        for (int y = c.top; y <= c.bottom; ++y)
            for (int x = c.left; x <= c.right; ++x) {
                uint8_t a = L.coverage[size_t(y) * L.width + x];
                if (a && inside(x + st.shadowDx, y + st.shadowDy)) darken(s, x + st.shadowDx, y + st.shadowDy, a);
            }
    }
    for (int y = c.top; y <= c.bottom; ++y) {
        // Layer colour holds three bytes per pixel and coverage one, both row-major at the layer's
        // width; the last argument is true only when a shadow is on without an offset.
        const size_t at = size_t(y) * L.width + c.left;
        blendTextLayerRow(s.row(y) + c.left * 3, &L.colour[at * 3], &L.coverage[at], c.right - c.left + 1,
                          shadow && !st.shadowOffsetSet);
    }
}

Rect windowArea(const Engine& e, int widenBy) {
    const TextWindow& w = e.text.window;
    // widenBy extends only the right and bottom edges.
    return {w.left, w.top, w.right + widenBy, w.bottom + widenBy};
}

// The window leaves the screen: the rectangle is recomposed without it.
void takeWindowAway(Engine& e, bool withEffect) {
    TextWindow& w = e.text.window;
    // These flags are cleared before recomposing, so composeWindow leaves the window out of the
    // new image.
    w.composed = w.shown = false;
    Rect r = windowArea(e, 1);
    recomposeArea(e, r);
    showArea(e, r, withEffect);
}

// Recomposes the window rectangle (widened) and shows it.
void redisplayWindow(Engine& e, int widenBy, bool withEffect) {
    Rect r = windowArea(e, widenBy);
    recomposeArea(e, r);
    showArea(e, r, withEffect);
}


Surface& composedScreen(Engine& e) {
    ensureScreenSurfaces(e);
    return e.gfx.scene;
}

void recomposeArea(Engine& e, const Rect& r) { composeScene(e, &r); }

void showArea(Engine& e, const Rect& r, bool windowEffect) {
    if (windowEffect) {
        const UserEffect& w = e.gfx.windowEffect;
        runEffect(e, w.base, w.duration, w.mask, &r);
        return;
    }
    Surface& s = composedScreen(e);
    Rect c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, s.width - 1), std::min(r.bottom, s.height - 1)};
    if (c.empty()) return;
    presentCopy(e, s, c);
}

bool windowImageSize(Engine& e, const std::string& tag, int& width, int& height) {
    ImageSurface& pic = e.text.window.backgroundPicture;
    pic.reset();
    loadImageTag(e, pic, tag);
    if (!pic.loaded()) return false;
    width = pic.visibleWidth();
    height = pic.height();
    return true;
}

void drawWindowImage(Engine& e, Surface& target, const Rect& clip, int x, int y) {
    ImageSurface& pic = e.text.window.backgroundPicture;
    if (pic.loaded()) drawImage(pic, target, &clip, x, y, e.screen.screenWidth, e.screen.screenHeight);
}

Rect clampedWindowRect(const Engine& e) {
    const TextWindow& w = e.text.window;
    return {std::max(w.left, 0), std::max(w.top, 0), std::min(w.right, e.screen.screenWidth - 1),
            std::min(w.bottom, e.screen.screenHeight - 1)};
}

void composeWindow(Engine& e, Surface& target, const Rect& clip) {
    TextWindow& w = e.text.window;
    // Nothing is drawn until the window is composed, nor while textMode is 0.
    if (!w.composed || w.textMode == 0) return;
    Rect win = clampedWindowRect(e);
    // The window rectangle, cut to both the clip and the target.
    Rect r{std::max({win.left, clip.left, 0}), std::max({win.top, clip.top, 0}),
           std::min({win.right, clip.right, target.width - 1}), std::min({win.bottom, clip.bottom, target.height - 1})};
    if (r.empty()) return;
    // A background of -1 draws the loaded window picture at the window's own top-left; any other
    // value multiplies the area by that colour.
    if (w.background == -1) drawWindowImage(e, target, r, w.left, w.top);
    else multiplyByColour(target, r, w.background);
    w.shown = true;
    if (!w.textHidden) drawTextLayer(e, target, r);
}

void hideWindow(Engine& e, bool force) {
    TextWindow& w = e.text.window;
    // With eraseMode 0 the window stays unless force is set; hiding always runs the window effect.
    if (!w.shown || (w.eraseMode == 0 && !force)) return;
    takeWindowAway(e, true);
}

void showMessageWindow(Engine& e) {
    TextWindow& w = e.text.window;
    if (w.shown) return;
    // Set before redisplaying so that the recomposition draws the window.
    w.composed = true;
    redisplayWindow(e, 2, true);
    w.shown = true;
}

