// Drawing straight into displaySurface, past composition: drawclear, drawfill, drawbg, drawbg2, the
// drawsp family (drawsp3 through a general matrix), drawtext, draw, the window copies ofscpy and bgcpy
// with the background name "*bgcpy", and blt of the button picture into the window.
#include <algorithm>
#include <utility>

#include "core/sjis.h"
#include "engine/engine.h"
#include "graphics/drawing.h"
#include "graphics/graphics.h"
#include "script/dispatch.h"
#include "script/reader.h"

// The rectangle is inclusive, so a 640x480 screen gives {0, 0, 639, 479}.
Rect wholeScreen(const Engine& e) { return {0, 0, e.screen.screenWidth - 1, e.screen.screenHeight - 1}; }

// The window's picture, screen-sized (the display stands in for it before anything was shown).
Surface& windowPicture(Engine& e) {
    Surface& w = e.screen.windowPicture;
    // The picture is rebuilt whenever the screen size differs from it, including on first use. At
    // that point it is seeded from the display, which also discards its old contents.
    if (w.width != e.screen.screenWidth || w.height != e.screen.screenHeight) {
        w.create(e.screen.screenWidth, e.screen.screenHeight);
        copyRect(e.screen.displaySurface, w, wholeScreen(e));
    }
    return w;
}

namespace {

// Reads `count` comma-separated numbers into v. The return value is just the count.
int32_t readArgs(Engine& e, int32_t* v, int count) {
    for (int i = 0; i < count; ++i) {
        if (i) expectComma(e);
        v[i] = readNumericArgument(e);
    }
    return count;
}

void cmdDrawclear(Engine& e) { e.screen.displaySurface.fill(0, 0, 0); }

void cmdDrawfill(Engine& e) {
    int32_t v[3];
    readArgs(e, v, 3);
    // Each component is clamped, so 300 becomes 255 and -5 becomes 0. The arguments reach fill in
    // reverse order.
    auto byte = [](int32_t c) { return static_cast<uint8_t>(std::clamp(c, 0, 255)); };
    e.screen.displaySurface.fill(byte(v[2]), byte(v[1]), byte(v[0]));
}

void cmdDrawbg(Engine& e) {
    ensureScreenSurfaces(e);
    // The background is drawn at its own size from the top-left corner, not stretched.
    blit(e.gfx.background, 0, 0, e.screen.displaySurface, 0, 0, e.gfx.background.width, e.gfx.background.height);
}

void cmdDrawbg2(Engine& e) {
    int32_t v[5];
    readArgs(e, v, 5);
    drawBackgroundTransformed(e, v);
}

}  // namespace

void drawBackgroundTransformed(Engine& e, const int32_t v[5]) {
    ensureScreenSurfaces(e);
    TransformedSprite t;
    t.x = v[0];
    t.y = v[1];
    t.scaleX = v[2];
    t.scaleY = v[3];
    t.rotation = v[4];
    t.pic.mode = ModeCopy;
    t.pic.opacity = 255;
    // The background is lent to the sprite for the draw and swapped back right after. The mode and
    // opacity set above make it draw opaque.
    std::swap(t.pic.dib, e.gfx.background);
    drawTransformedSprite(t, e.screen.displaySurface, wholeScreen(e), e.screen.screenWidth, e.screen.screenHeight);
    std::swap(t.pic.dib, e.gfx.background);
}

ImageSurface* preparedSprite(Engine& e, const int32_t* v) {
    int32_t n = v[0];
    if (n < 0 || n >= Graphics::spriteCount)
        fatalSjis(e, sj("エラー"), sj("スプライト番号") + std::to_string(n) + sj("は0～999の範囲外です。"));
    Sprite& s = e.gfx.sprites[static_cast<size_t>(n)];
    if (s.tag.empty() || s.tag[0] == '*' || !s.pic.loaded()) return nullptr;
    // Cell and opacity are written into the sprite itself and persist after the command, unless
    // the caller restores them.
    s.pic.currentCell = std::clamp(v[1], 0, s.pic.cellCount);
    s.pic.opacity = std::clamp(v[2], 0, 255);
    return &s.pic;
}

namespace {

void cmdDrawsp(Engine& e) {
    int32_t v[5];
    readArgs(e, v, 5);
    if (ImageSurface* p = preparedSprite(e, v))
        drawImage(*p, e.screen.displaySurface, nullptr, v[3], v[4], e.screen.screenWidth, e.screen.screenHeight);
}

void cmdDrawsp2(Engine& e) {
    int32_t v[8];
    readArgs(e, v, 8);
    // The index is clamped so the opacity can be saved before preparedSprite validates n. That
    // opacity is restored afterwards, so only the cell set by the command sticks.
    Sprite& s = e.gfx.sprites[static_cast<size_t>(std::clamp(v[0], 0, Graphics::spriteCount - 1))];
    int32_t opacity = s.pic.opacity;
    ImageSurface* p = preparedSprite(e, v);
    if (!p) return;
    TransformedSprite t;
    t.x = v[3];
    t.y = v[4];
    t.scaleX = v[5];
    t.scaleY = v[6];
    t.rotation = v[7];
    // The whole sprite picture is moved into t for the draw and then returned.
    std::swap(t.pic, *p);
    drawTransformedSprite(t, e.screen.displaySurface, wholeScreen(e), e.screen.screenWidth, e.screen.screenHeight);
    std::swap(t.pic, *p);
    p->opacity = opacity;
}

}  // namespace

// The picture through the matrix (a, b; c, d) in thousandths about (x, y): each target pixel maps
// back to the picture by the inverse matrix in 16.16 fixed point and takes the nearest pixel, blended
// with mask and opacity as in mode alpha. A matrix whose determinant is below 0.001 draws nothing.
void drawThroughMatrix(ImageSurface& p, Surface& target, int x, int y, const int32_t m[4], int screenW, int screenH) {
    const Surface& src = p.dib;
    if (!src.loaded() || src.bitsPerPixel != 24 || target.bitsPerPixel != 24) return;
    int64_t a = m[0], b = m[1], c = m[2], d = m[3];
    int64_t det = a * d - b * c;
    // a, b, c and d are in thousandths, so det is in millionths. Identity (1000, 0; 0, 1000) gives
    // 1,000,000, and anything within ±1000 counts as below 0.001.
    if (det > -1000 && det < 1000) return;
    p.currentCell = std::clamp(p.currentCell, 0, p.cellCount - 1);
    int vw = p.visibleWidth(), h = src.height;
    if (vw <= 0) return;
    // The target box of the picture's four corners, clipped to the screen and the target.
    int64_t left = INT64_MAX, right = INT64_MIN, top = INT64_MAX, bottom = INT64_MIN;
    // Corner offsets are taken from the picture centre. For vw=5 the horizontal offsets are -2 and
    // 3. The ±1 below widens the box to cover rounding.
    for (int64_t u : {-int64_t(vw / 2), int64_t(vw - vw / 2)})
        for (int64_t w : {-int64_t(h / 2), int64_t(h - h / 2)}) {
            int64_t tx = x + (a * u + b * w) / 1000, ty = y + (c * u + d * w) / 1000;
            left = std::min(left, tx - 1);
            right = std::max(right, tx + 1);
            top = std::min(top, ty - 1);
            bottom = std::max(bottom, ty + 1);
        }
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>({right, screenW - 1, target.width - 1});
    bottom = std::min<int64_t>({bottom, screenH - 1, target.height - 1});
    if (left > right || top > bottom) return;
    // The inverse of m/1000 is adj(m)·1000/det, scaled by 65536. Identity gives i00 =
    // 1000·1000·65536/1,000,000 = 65536, which is 1.0.
    const int64_t i00 = d * 1000 * 65536 / det, i01 = -b * 1000 * 65536 / det;
    const int64_t i10 = -c * 1000 * 65536 / det, i11 = a * 1000 * 65536 / det;
    const int origin = p.cellWidth() * p.currentCell;
    // A negative opacity counts as fully opaque.
    const int alpha = p.opacity < 0 ? 255 : std::min(p.opacity, 255);
    const auto& T = blendTable().t;
    for (int64_t ty = top; ty <= bottom; ++ty) {
        int64_t dy = ty - y;
        uint8_t* out = target.at(static_cast<int>(left), static_cast<int>(ty));
        for (int64_t tx = left; tx <= right; ++tx, out += 3) {
            int64_t dx = tx - x;
            // The centre offset plus the inverse-mapped distance, in 16.16, shifted down to whole
            // pixels. Identity with x=100, tx=103 and vw=10 gives sx = 5 + 3 = 8.
            int64_t sx = ((int64_t(vw / 2) << 16) + i00 * dx + i01 * dy) >> 16;
            int64_t sy = ((int64_t(h / 2) << 16) + i10 * dx + i11 * dy) >> 16;
            if (sx < 0 || sx >= vw || sy < 0 || sy >= h) continue;
            const uint8_t* row = src.row(static_cast<int>(sy));
            const uint8_t* s = row + (origin + sx) * 3;
            // Within the cell, the mask lies vw pixels to the right of the colour. Only its first
            // byte is read.
            int mask = row[(origin + vw + sx) * 3];
            // Premultiplied colour is added to the target weighted by the mask, and each sum is
            // capped at 255.
            if (p.premultiplied) {
                for (int k = 0; k < 3; ++k) out[k] = static_cast<uint8_t>(std::min(255, T[alpha][s[k]] + T[mask][out[k]]));
            } else {
                // The pixel's own opacity (255 - mask) is combined with the sprite's opacity
                // through the blend table. The target keeps the remaining 255 - weight.
                int weight = T[255 - mask][alpha];
                for (int k = 0; k < 3; ++k) out[k] = static_cast<uint8_t>(T[weight][s[k]] + T[255 - weight][out[k]]);
            }
        }
    }
}

namespace {

void cmdDrawsp3(Engine& e) {
    int32_t v[9];
    readArgs(e, v, 9);
    Sprite& s = e.gfx.sprites[static_cast<size_t>(std::clamp(v[0], 0, Graphics::spriteCount - 1))];
    int32_t opacity = s.pic.opacity;
    ImageSurface* p = preparedSprite(e, v);
    if (!p) return;
    p->mode = ModeAlpha;  // and so it stays
    drawThroughMatrix(*p, e.screen.displaySurface, v[3], v[4], v + 5, e.screen.screenWidth, e.screen.screenHeight);
    p->opacity = opacity;
}

void cmdDrawtext(Engine& e) { drawTextLayer(e, e.screen.displaySurface, wholeScreen(e)); }

void cmdDraw(Engine& e) { presentToWindow(e, e.screen.displaySurface, wholeScreen(e)); }

void cmdOfscpy(Engine& e) { copyRect(windowPicture(e), e.screen.displaySurface, wholeScreen(e)); }

void cmdBgcpy(Engine& e) {
    ensureScreenSurfaces(e);
    // The window picture is first copied over the display, then the display is copied into a
    // background rebuilt at screen size.
    cmdOfscpy(e);
    Surface& bg = e.gfx.background;
    bg.create(e.screen.screenWidth, e.screen.screenHeight);
    copyRect(e.screen.displaySurface, bg, wholeScreen(e));
    // This name marks the background as a copied screen rather than a loaded file.
    e.gfx.bgName = "*bgcpy";
}

// The button picture's (sx, sy, sw, sh) stretched to (dx, dy, dw, dh) in the window.
void cmdBlt(Engine& e) {
    int32_t v[8];
    // Six arguments are read as dx, dy, dw, dh, sx, sy. The source size defaults to the target
    // size, so omitting it copies without scaling.
    readArgs(e, v, 6);
    v[6] = v[2];
    v[7] = v[3];
    if (acceptComma(e)) {
        v[6] = readNumericArgument(e);
        expectComma(e);
        v[7] = readNumericArgument(e);
    }
    Surface picture = as24Bit(e.buttons.image.dib);
    Surface& window = windowPicture(e);
    stretchNearest(picture, {v[4], v[5], v[6], v[7]}, window, {v[0], v[1], v[2], v[3]});
    // Only the target area clipped to the window is presented. For example, dx=-10 and dw=50 gives
    // columns 0 to 39.
    Rect r{std::max(v[0], 0), std::max(v[1], 0), static_cast<int>(std::min<int64_t>(int64_t(v[0]) + v[2] - 1, window.width - 1)),
           static_cast<int>(std::min<int64_t>(int64_t(v[1]) + v[3] - 1, window.height - 1))};
    if (!r.empty()) presentToWindow(e, window, r);
}

}  // namespace

void registerDirectDrawingCommands(CommandTable& t) {
    t.add("drawclear", cmdDrawclear);
    t.add("drawfill", cmdDrawfill);
    t.add("drawbg", cmdDrawbg);
    t.add("drawbg2", cmdDrawbg2);
    t.add("drawsp", cmdDrawsp);
    t.add("drawsp2", cmdDrawsp2);
    t.add("drawsp3", cmdDrawsp3);
    t.add("drawtext", cmdDrawtext);
    t.add("draw", cmdDraw);
    t.add("ofscpy", cmdOfscpy);
    // ofscopy and bgcopy are spellings accepted for the same handlers.
    t.add("ofscopy", cmdOfscpy);
    t.add("bgcpy", cmdBgcpy);
    t.add("bgcopy", cmdBgcpy);
    t.add("blt", cmdBlt);
}
