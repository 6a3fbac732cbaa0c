// The scene: background, the three standing images, the dirty rectangle, composition in layer order,
// the effect clause, the cell-animation tick, and the background and standing-image commands.
#include <algorithm>
#include <cstdlib>

#include "graphics/graphics.h"
#include "graphics/drawing.h"
#include "core/sjis.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "engine/engine.h"
#include "platform/memory_budget.h"

// Surfaces are created again only when the size changes. That also resets the standing-image
// centres to a quarter, half and three quarters of the width (640 gives 160, 320 and 480) and the
// baseline to the bottom, replacing any humanpos or underline values.
void ensureScreenSurfaces(Engine& e) {
    Graphics& g = e.gfx;
    int w = e.screen.screenWidth, h = e.screen.screenHeight;
    if (g.surfacesWidth == w && g.surfacesHeight == h) return;
    g.scene.create(w, h);
    g.background.create(w, h);
    g.work.create(w, h);
    g.surfacesWidth = w;
    g.surfacesHeight = h;
    g.centre[0] = w / 4;
    g.centre[1] = w / 2;
    g.centre[2] = 3 * (w / 4);
    g.baseline = h;
}

void resetScene(Engine& e) {
    Graphics& g = e.gfx;
    ensureScreenSurfaces(e);
    g.background.fill(0, 0, 0);
    g.bgName = "black";
    for (StandingImage& s : g.standing) {
        s.pic.reset();
        s.tag.clear();
    }
    for (Sprite& s : g.sprites) {
        s.pic.reset();
        s.tag.clear();
        s.x = s.y = 0;
        s.visible = false;
    }
    for (TransformedSprite& t : g.transformed) {
        t.pic.reset();
        t.tag.clear();
        t.visible = false;
    }
    g.humanorder.clear();
    g.allSpritesHidden = g.allTransformedHidden = false;
    // With hideLo above hideHi, every n satisfies n < hideLo or n > hideHi, so drawSprites hides
    // no sprite by number.
    g.hideLo = 9999;
    g.hideHi = -9999;
    g.negative = 0;
    g.monochrome = false;
    g.bars.fill(Bar{});
    g.numbers.fill(NumberDisplay{});
    markScreenDirty(e);
}

// Inclusive rectangles. A pending one grows to the union, then the result is clamped to the
// screen. For example, pending {10,10,50,50} plus {40,0,700,20} on a 640x480 screen gives
// {10,0,639,50}.
void markDirty(Engine& e, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    DirtyRect& d = e.gfx.dirty;
    if (!d.pending()) {
        d = {left, top, right, bottom};
    } else {
        d.left = std::min(d.left, left);
        d.top = std::min(d.top, top);
        d.right = std::max(d.right, right);
        d.bottom = std::max(d.bottom, bottom);
    }
    d.left = std::max(d.left, 0);
    d.top = std::max(d.top, 0);
    d.right = std::min(d.right, e.screen.screenWidth - 1);
    d.bottom = std::min(d.bottom, e.screen.screenHeight - 1);
}

// Positions far off the screen must not overflow when the picture's size is added.
void markArea(Engine& e, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    // Clamps to the int32_t range before markDirty clamps to the screen, so 64-bit sums stay in
    // range when narrowed.
    auto fit = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    markDirty(e, fit(left), fit(top), fit(right), fit(bottom));
}

void markScreenDirty(Engine& e) { markDirty(e, 0, 0, e.screen.screenWidth - 1, e.screen.screenHeight - 1); }

void markSprite(Engine& e, int n) {
    Sprite& s = e.gfx.sprites[static_cast<size_t>(n)];
    // A layer reference has no known extent, so the whole screen is marked.
    if (!s.tag.empty() && s.tag[0] == '*') return markScreenDirty(e);
    markArea(e, s.x, s.y, int64_t(s.x) + s.pic.visibleWidth() + 1, int64_t(s.y) + s.pic.height() + 1);
}

void markStanding(Engine& e, int which) {
    StandingImage& s = e.gfx.standing[which];
    markArea(e, s.x, s.y, int64_t(s.x) + s.pic.visibleWidth() + 1, int64_t(s.y) + s.pic.height() + 1);
}

namespace {

// Only copy-mode pictures count, because the other modes let the background show through.
bool coversScreen(const Engine& e, const ImageSurface& p, int x, int y) {
    return p.loaded() && p.mode == ModeCopy && x <= 0 && y <= 0 && x + p.visibleWidth() >= e.screen.screenWidth &&
           y + p.height() >= e.screen.screenHeight;
}

// An opaque picture over the whole screen makes the background copy pointless.
bool backgroundHidden(const Engine& e) {
    for (const Sprite& s : e.gfx.sprites)
        if (!s.tag.empty() && s.visible && s.pic.opacity == 255 && coversScreen(e, s.pic, s.x, s.y)) return true;
    for (const StandingImage& s : e.gfx.standing)
        if (!s.tag.empty() && coversScreen(e, s.pic, s.x, s.y)) return true;
    return false;
}

void drawBackground(Engine& e, const Rect& r) {
    Graphics& g = e.gfx;
    // bgaliaX of -1 means there is no background window, and the background surface is copied as
    // is.
    if (g.bgaliaX == -1) {
        copyRect(g.background, g.scene, r);
        return;
    }
    g.scene.fillRect(r.left, r.top, r.right + 1, r.bottom + 1, 0);
    // Only the part of the rectangle inside the background window shows the background.
    int left = std::max(r.left, g.bgaliaX), top = std::max(r.top, g.bgaliaY);
    int right = std::min(r.right, g.bgaliaX + g.bgaliaW - 1), bottom = std::min(r.bottom, g.bgaliaY + g.bgaliaH - 1);
    if (left > right || top > bottom) return;
    // With bgalia the background surface is window-sized, so source coordinates are shifted by the
    // window origin. With bgalia 100,50,200,100 and r from x 0 to 639, x 100 to 299 is copied from
    // source x 0. The rest stays black.
    blit(g.background, left - g.bgaliaX, top - g.bgaliaY, g.scene, left, top, right - left + 1, bottom - top + 1);
}

// The layer a "*n" tag names; -1 when the digits are missing.
int layerNumber(const std::string& tag) {
    int n = 0;
    size_t i = 1;
    // Reads at most three digits after '*': "*12" gives 12, "*1234" gives 123, and "*" or "*a"
    // gives -1.
    for (; i < tag.size() && i < 4 && tag[i] >= '0' && tag[i] <= '9'; ++i) n = n * 10 + (tag[i] - '0');
    return i == 1 ? -1 : n;
}

void drawSprite(Engine& e, int n, const Rect& r) {
    Sprite& s = e.gfx.sprites[static_cast<size_t>(n)];
    if (s.tag.empty() || !s.visible) return;
    if (s.tag[0] == '*') {  // a layer reference: its layer plug-in draws instead, when one is loaded
        if (e.gfx.drawLayer) e.gfx.drawLayer(e, layerNumber(s.tag), r);
        return;
    }
    drawImage(s.pic, e.gfx.scene, &r, s.x, s.y, e.screen.screenWidth, e.screen.screenHeight);
}

void drawSprites(Engine& e, int from, int to, const Rect& r) {
    const Graphics& g = e.gfx;
    if (g.allSpritesHidden) return;
    // from is the higher number, so lower-numbered sprites are drawn later and end up on top.
    // Sprites from hideLo to hideHi are skipped.
    for (int n = from; n >= to; --n)
        if (n < g.hideLo || n > g.hideHi) drawSprite(e, n, r);
}

void drawTransformedSprites(Engine& e, const Rect& r) {
    Graphics& g = e.gfx;
    if (g.allTransformedHidden) return;
    // Same order as the plain sprites: transformed sprite 0 is drawn last, on top.
    for (int n = Graphics::transformedCount - 1; n >= 0; --n) {
        TransformedSprite& t = g.transformed[static_cast<size_t>(n)];
        if (!t.tag.empty() && t.visible && t.pic.loaded())
            drawTransformedSprite(t, g.scene, r, e.screen.screenWidth, e.screen.screenHeight);
    }
}

void drawStandingImages(Engine& e, const Rect& r) {
    Graphics& g = e.gfx;
    // Hiding all sprites also hides the standing images, unless noteraseman is on.
    if (g.allSpritesHidden && !g.noteraseman) return;
    auto draw = [&](int which) {
        StandingImage& s = g.standing[which];
        if (!s.tag.empty()) drawImage(s.pic, g.scene, &r, s.x, s.y, e.screen.screenWidth, e.screen.screenHeight);
    };
    if (g.humanorder.empty()) {
        for (int which = 0; which < 3; ++which) draw(which);
        return;
    }
    // The first character is on top: draw the third, second and first. Missing positions draw nothing.
    for (int i = 2; i >= 0; --i) {
        if (static_cast<size_t>(i) >= g.humanorder.size()) continue;
        char c = g.humanorder[static_cast<size_t>(i)];
        if (c == 'l' || c == 'L') draw(0);
        else if (c == 'c' || c == 'C') draw(1);
        else if (c == 'r' || c == 'R') draw(2);
    }
}

void filterScene(Engine& e, const Rect& r) {
    Graphics& g = e.gfx;
    ScreenFilters f{g.negative, g.monochrome, static_cast<uint8_t>(g.monoR), static_cast<uint8_t>(g.monoG),
                    static_cast<uint8_t>(g.monoB)};
    applyScreenFilters(g.scene, r, f);
}

// The message window: its background and the text layer (text/window.cpp).
void drawMessageWindowLayer(Engine& e, const Rect& r) { composeWindow(e, e.gfx.scene, r); }

}  // namespace

// Layer order, back to front: background, sprites above humanz, standing images, sprites humanz
// down to 0, then bars and numbers. With windowback, the screen filters, transformed sprites and
// message window come before the front sprites. Those sprites are then drawn over the window and
// escape the filters. Without it, the transformed sprites are filtered, and the window is drawn
// last and unfiltered.
void composeScene(Engine& e, const Rect* rect) {
    ensureScreenSurfaces(e);
    Graphics& g = e.gfx;
    Rect r{0, 0, e.screen.screenWidth - 1, e.screen.screenHeight - 1};
    if (rect) {
        r.left = std::max(rect->left, 0);
        r.top = std::max(rect->top, 0);
        r.right = std::min(rect->right, e.screen.screenWidth - 1);
        r.bottom = std::min(rect->bottom, e.screen.screenHeight - 1);
    }
    // A rectangle wholly off the screen is clamped to an empty one, and nothing is composed.
    if (r.empty()) return;
    if (!backgroundHidden(e)) drawBackground(e, r);
    drawSprites(e, Graphics::spriteCount - 1, g.humanz + 1, r);
    drawStandingImages(e, r);
    if (g.windowback) {
        filterScene(e, r);
        drawTransformedSprites(e, r);
        drawMessageWindowLayer(e, r);
    }
    drawSprites(e, g.humanz, 0, r);
    if (!g.windowback) {
        drawTransformedSprites(e, r);
        filterScene(e, r);
    }
    drawBarsAndNumbers(e, r);
    if (!g.windowback) drawMessageWindowLayer(e, r);
}

void refreshNow(Engine& e) {
    composeScene(e, nullptr);
    runEffect(e, 1, 0, "", nullptr);
}

namespace {

// Composes only the dirty rectangle and hands that same rectangle to the effect, so nothing
// outside it changes on screen.
void showPending(Engine& e, int32_t number, int32_t duration, const std::string& mask) {
    const DirtyRect& d = e.gfx.dirty;
    Rect r{d.left, d.top, d.right, d.bottom};
    composeScene(e, &r);
    runEffect(e, number, duration, mask, &r);
}

}  // namespace

// Two forms. "number,duration[,mask]" runs that effect directly. A lone number picks an entry of
// the effect table defined by the script. A lone 0 shows nothing, and the dirty rectangle stays
// pending.
void effectClause(Engine& e) {
    int32_t number = readNumericArgument(e);
    if (acceptComma(e)) {
        int32_t duration = readNumericArgument(e);
        std::string mask;
        if (acceptComma(e)) mask = readStringArgument(e);
        showPending(e, number, duration, mask);
        return;
    }
    if (number == 0) return;
    UserEffect u;  // numbers outside the table are undefined effects
    if (number > 0 && number < 256) u = e.gfx.effects[static_cast<size_t>(number)];
    if (u.base == -1) fatalScriptError(e, "エラー", "未定義のエフェクトを使いました");
    showPending(e, u.base, u.duration, u.mask);
}

namespace {

// The delay of the picture's current cell.
int32_t cellDelay(const ImageSurface& p) {
    // A delay of -1 selects the per-cell list. The cell index is clamped, and a list too short for
    // the cell gives 0.
    if (p.cellDelay != -1) return p.cellDelay;
    size_t c = static_cast<size_t>(std::clamp(p.currentCell, 0, p.cellCount - 1));
    return c < p.cellDelays.size() ? p.cellDelays[c] : 0;
}

// Advances one picture's animation; true when its cell changed and it must be redrawn.
bool advanceCell(ImageSurface& p, uint32_t now) {
    if (p.cellCount <= 1) return false;
    int32_t delay = cellDelay(p);
    // Unsigned subtraction keeps the elapsed time right across clock wrap. The cell advances only
    // when the elapsed time is strictly greater than the delay: delay 100 from animStart 1000
    // first advances at 1101.
    if (!(static_cast<int64_t>(delay) < static_cast<int64_t>(now - p.animStart))) return false;
    p.currentCell += p.animStep;
    // With 4 cells, ping-pong at cell 3 with step +1 reaches 4, goes back to 2 and reverses the
    // step, giving 0,1,2,3,2,1,0,1... "Once" returns to the last cell and reports no change,
    // without restarting the clock.
    if (p.currentCell < 0 || p.currentCell >= p.cellCount) {
        switch (p.animMode) {
        case AnimLoop: p.currentCell = 0; break;
        case AnimOnce: p.currentCell = p.cellCount - 1; return false;
        case AnimPingPong:
            p.currentCell -= 2 * p.animStep;
            p.animStep = -p.animStep;
            break;
        default: break;
        }
    }
    // The clock restarts from now, not from the due time, so a late tick pushes the later cells
    // back.
    p.animStart = now;
    return true;
}

// Keeps the soonest time at which a picture that still animates shows its next cell.
void noteNextCell(const ImageSurface& p, uint32_t now, std::optional<uint32_t>& soonest) {
    if (p.cellCount <= 1 || p.animStep == 0 || p.animMode < AnimLoop || p.animMode > AnimPingPong) return;
    if (p.animMode == AnimOnce && p.currentCell + p.animStep >= p.cellCount) return;  // stays on its last cell
    int64_t delay = std::max<int64_t>(cellDelay(p), 0);
    // The + 1 matches advanceCell's strict comparison: this is the first millisecond at which the
    // cell changes. Times are compared as signed differences from now, so a clock wrap does not
    // reorder them.
    uint32_t due = p.animStart + static_cast<uint32_t>(delay) + 1;
    if (!soonest || static_cast<int32_t>(due - now) < static_cast<int32_t>(*soonest - now)) soonest = due;
}

}  // namespace

// Layer-reference sprites are ticked by the layer plug-in, which reports its own next due time (0
// for none). g.nextAnimationAt ends up holding the soonest due time of all pictures, or nothing
// when none still animates.
void animationTick(Engine& e) {
    Graphics& g = e.gfx;
    uint32_t now = e.platform.nowMs();
    bool changed = false;
    std::optional<uint32_t> next;
    for (int n = 0; n < Graphics::spriteCount; ++n) {
        Sprite& s = g.sprites[static_cast<size_t>(n)];
        if (s.tag.empty() || !s.visible || !s.pic.loaded()) continue;
        if (s.tag[0] == '*') {
            uint32_t due = 0;
            if (g.tickLayer && g.tickLayer(e, layerNumber(s.tag), now, &due)) {
                markScreenDirty(e);
                changed = true;
            }
            if (due && (!next || static_cast<int32_t>(due - now) < static_cast<int32_t>(*next - now))) next = due;
            continue;
        }
        if (advanceCell(s.pic, now)) {
            markSprite(e, n);
            changed = true;
        }
        noteNextCell(s.pic, now, next);
    }
    for (int which = 0; which < 3; ++which) {
        StandingImage& s = g.standing[which];
        if (s.tag.empty() || !s.pic.loaded()) continue;
        if (advanceCell(s.pic, now)) {
            markStanding(e, which);
            changed = true;
        }
        noteNextCell(s.pic, now, next);
    }
    g.nextAnimationAt = next;
    // Only the dirty rectangle gathered from the changed pictures is composed and shown.
    if (changed) {
        const DirtyRect& d = g.dirty;
        Rect r{d.left, d.top, d.right, d.bottom};
        composeScene(e, &r);
        runEffect(e, 1, 0, "", &r);
    }
}

namespace {

// l, c and r in either case give 0, 1 and 2; anything else gives -1.
int positionIndex(char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return c == 'l' ? 0 : c == 'c' ? 1 : c == 'r' ? 2 : -1;
}

char readPositionLetter(Engine& e) {
    skipBlanks(e);
    char c = peek(e);
    // Reads one raw character, not a token. The end of a line is left unread.
    if (c != '\0' && c != '\n') ++e.src.scriptPos;
    skipBlanks(e);
    return c;
}

void releaseStanding(Engine& e, int which) {
    StandingImage& s = e.gfx.standing[which];
    s.pic.release();
    s.tag.clear();
}

// The background with bgalia on is as large as its w x h asks, bounded as a picture is.
constexpr int64_t maxBackgroundPixels = int64_t{64} * 1024 * 1024;

void createWindowBackground(Engine& e) {
    Graphics& g = e.gfx;
    // Each side is at least 1. Sizes over the pixel cap are fatal, and the memory is claimed
    // before the surface is created.
    int w = std::max(1, g.bgaliaW), h = std::max(1, g.bgaliaH);
    if (static_cast<int64_t>(w) * h > maxBackgroundPixels)
        fatalSjis(e, sj("エラー"), sj("背景が大きすぎます（最大") + std::to_string(maxBackgroundPixels) + sj("画素）。"));
    claimMemory(static_cast<size_t>(Surface::strideFor(w, 24)) * static_cast<size_t>(h));
    g.background.create(w, h);
}

// The picture of the tag, centred on a screen-sized background.
void drawBackgroundPicture(Engine& e, const std::string& tag) {
    // The background is always screen-sized here, even with bgalia. A centred 800x600 picture on a
    // 640x480 screen is drawn at (-80,-60) and cropped.
    Graphics& g = e.gfx;
    int sw = e.screen.screenWidth, sh = e.screen.screenHeight;
    ImageSurface img;
    loadImageTagJpegAware(e, img, tag);
    img.mode = ModeCopy;
    g.bgName = tag;
    g.background.create(sw, sh);
    drawImage(img, g.background, nullptr, sw / 2 - img.visibleWidth() / 2, sh / 2 - img.height() / 2, sw, sh);
}

void cmdBg(Engine& e) {
    hideWindow(e, false);
    ensureScreenSurfaces(e);
    Graphics& g = e.gfx;
    int sw = e.screen.screenWidth, sh = e.screen.screenHeight;
    std::string tag;
    bool picture = true;
    skipBlanks(e);
    // A quoted argument is always a picture tag. Otherwise '#' gives a colour, black and white are
    // fills, and any other word is read again from its start as a string argument.
    if (peek(e) == '"') {
        tag = readStringArgument(e);
    } else {
        if (g.bgaliaX != -1) createWindowBackground(e);
        else g.background.create(sw, sh);
        int32_t start = e.src.scriptPos;
        if (peek(e) == '#') {
            int32_t rgb = readColourArgument(e);
            g.background.fillRect(0, 0, g.background.width, g.background.height,
                                  uint32_t(rgb & 0xFF) << 16 | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
            g.bgName = std::string(e.src.at(start), 7);
            picture = false;
        } else {
            std::string word = readToken(e);
            if (word == "black" || word == "white") {
                uint32_t c = word == "white" ? 0xFFFFFF : 0;
                g.background.fillRect(0, 0, g.background.width, g.background.height, c);
                g.bgName = word;
                picture = false;
            } else {
                e.src.scriptPos = start;
                tag = readStringArgument(e);
            }
        }
    }
    if (picture) drawBackgroundPicture(e, tag);
    // Every bg removes all three standing images.
    for (int which = 0; which < 3; ++which) releaseStanding(e, which);
    g.dirty = {0, 0, sw, sh};
    expectComma(e);
    effectClause(e);
}

void cmdLd(Engine& e) {
    if (e.text.window.eraseMode != 2) hideWindow(e, false);
    Graphics& g = e.gfx;
    int which = positionIndex(readPositionLetter(e));
    expectComma(e);
    std::string tag = readStringArgument(e);
    expectComma(e);
    // An unknown position letter still reads both arguments and runs the effect clause, but
    // changes no image.
    if (which >= 0) {
        StandingImage& s = g.standing[which];
        // The old area is marked before the image changes, so the old and new areas are both
        // redrawn.
        if (!s.tag.empty()) markStanding(e, which);
        s.tag = tag.substr(0, std::min<size_t>(tag.size(), 255));
        loadImageTagJpegAware(e, s.pic, s.tag);
        // Centred on the position's centre, with its bottom on the baseline. Centre 320, width
        // 200, height 400 and baseline 480 give x 220 and y 80.
        s.x = g.centre[which] - s.pic.visibleWidth() / 2;
        s.y = g.baseline - s.pic.height();
        markStanding(e, which);
    }
    effectClause(e);
}

void cmdCl(Engine& e) {
    if (e.text.window.eraseMode != 2) hideWindow(e, false);
    char c = readPositionLetter(e);
    // 'a' clears all three positions; an unknown letter clears none, but the effect clause still
    // runs.
    if (c == 'a' || c == 'A') {
        for (int which = 0; which < 3; ++which) {
            if (!e.gfx.standing[which].tag.empty()) markStanding(e, which);
            releaseStanding(e, which);
        }
    } else if (int which = positionIndex(c); which >= 0) {
        if (!e.gfx.standing[which].tag.empty()) markStanding(e, which);
        releaseStanding(e, which);
    }
    expectComma(e);
    effectClause(e);
}

void cmdPrint(Engine& e) { effectClause(e); }
void cmdRepaint(Engine& e) { refreshNow(e); }

void cmdHumanz(Engine& e) {
    e.gfx.humanz = readNumericArgument(e);
    if (e.gfx.humanz < 0 || e.gfx.humanz > 999) {
        e.gfx.humanz = std::clamp(e.gfx.humanz, 0, 999);  // never used out of range, even by a later reader
        fatalScriptError(e, "エラー", "humanz指定が範囲外です。");
    }
}

void cmdHumanpos(Engine& e) {
    for (int which = 0; which < 3; ++which) {
        if (which) expectComma(e);
        // The centres and the baseline (underline) affect only images placed by later ld commands.
        e.gfx.centre[which] = readNumericArgument(e);
    }
}

void cmdUnderline(Engine& e) { e.gfx.baseline = readNumericArgument(e); }

void cmdHumanorder(Engine& e) {
    e.gfx.humanorder = readStringArgument(e);
    // The stacking order changes, so the whole screen is marked for redrawing.
    markScreenDirty(e);
    expectComma(e);
    effectClause(e);
}

void cmdBgalia(Engine& e) {
    Graphics& g = e.gfx;
    // Only stored here; the window takes effect on the next bg or paintBackground.
    g.bgaliaX = readNumericArgument(e);
    expectComma(e);
    g.bgaliaY = readNumericArgument(e);
    expectComma(e);
    g.bgaliaW = readNumericArgument(e);
    expectComma(e);
    g.bgaliaH = readNumericArgument(e);
}

// These flags are only ever turned on here. windowback changes the layer order in composeScene.
void cmdWindowback(Engine& e) { e.gfx.windowback = true; }
void cmdNoteraseman(Engine& e) { e.gfx.noteraseman = true; }
void cmdModeSelo(Engine& e) { e.gfx.modeSelo = true; }

}  // namespace

void paintBackground(Engine& e, const std::string& name) {
    Graphics& g = e.gfx;
    // Uses the same names that bgName stores: anything other than black, white or a
    // seven-character "#rrggbb" is treated as a picture tag.
    if (name != "black" && name != "white" && !(name.size() == 7 && name[0] == '#')) {
        drawBackgroundPicture(e, name);
        return;
    }
    if (g.bgaliaX != -1) createWindowBackground(e);
    else g.background.create(e.screen.screenWidth, e.screen.screenHeight);
    uint32_t rgb = name == "white" ? 0xFFFFFF : 0;
    // strtoul stops at the first character that is not hex. Red and blue are then swapped, as
    // cmdBg does.
    if (name[0] == '#') rgb = static_cast<uint32_t>(std::strtoul(name.c_str() + 1, nullptr, 16));
    g.background.fillRect(0, 0, g.background.width, g.background.height,
                          (rgb & 0xFF) << 16 | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
    g.bgName = name;
}

void registerSceneCommands(CommandTable& t) {
    t.add("bg", cmdBg);
    t.add("ld", cmdLd);
    t.add("cl", cmdCl);
    t.add("print", cmdPrint);
    t.add("repaint", cmdRepaint);
    t.add("humanz", cmdHumanz);
    t.add("humanpos", cmdHumanpos);
    t.add("underline", cmdUnderline);
    t.add("humanorder", cmdHumanorder);
    t.add("bgalia", cmdBgalia);
    t.add("windowback", cmdWindowback);
    t.add("noteraseman", cmdNoteraseman);
    t.add("mode_selo", cmdModeSelo);
}
