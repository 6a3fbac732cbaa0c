// The two waits every other part of the engine uses: the click wait (with its animated cursor) and the
// timed wait. Both pump the platform's events themselves, so the window procedure runs inside them.
#include <algorithm>

#include "input/cursor_picture.h"
#include "engine/input_state.h"
#include "engine/engine.h"
#include "window/window.h"
#include "graphics/graphics.h"
#include "input/waits.h"
#include "sound/sound.h"

bool skipKeyHeld(Engine& e) {
    return e.platform.keyHeld(KeyControl) && (!e.input.ctrlAlt || e.platform.keyHeld(KeyAlt));
}

namespace {

bool waitInterrupted(Engine& e) { return waitHandedBack(e.exec); }

// The screen under the cursor, kept while the cursor is shown.
struct CursorBackground {
    Surface saved;
    Rect rect;
};

void saveBackground(const Surface& screen, const Rect& r, CursorBackground& bg) {
    bg.rect = r;
    int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    bg.saved.create(std::max(w, 1), std::max(h, 1));
    blit(screen, r.left, r.top, bg.saved, 0, 0, w, h);
}

void restoreBackground(Surface& screen, const CursorBackground& bg) {
    const Rect& r = bg.rect;
    blit(bg.saved, 0, 0, screen, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
}

void showCursorCell(Engine& e, ClickCursor& c, const CursorBackground& bg) {
    restoreBackground(e.screen.displaySurface, bg);
    drawCursorCell(e.screen.displaySurface, c.picture, c.cell, bg.rect.left, bg.rect.top);
    presentToWindow(e, e.screen.displaySurface, bg.rect);
}

// Advances the cursor's cell when its delay has passed; returns whether it changed.
bool advanceCursor(ClickCursor& c, uint32_t now) {
    const CursorPicture& p = c.picture;
    if (p.cells <= 1 || now - c.lastTick < static_cast<uint32_t>(p.cellDelay)) return false;
    c.lastTick = now;
    int next = c.cell + c.step;
    if (next >= p.cells || next < 0) {
        if (p.loopMode == 0) next = 0;
        else if (p.loopMode == 2) {
            c.step = -c.step;
            next = c.cell + c.step;
        } else return false;  // mode 1 stays on the last cell
    }
    next = std::clamp(next, 0, p.cells - 1);
    if (next == c.cell) return false;
    c.cell = next;
    return true;
}

// When the click wait next has something to do by itself: the cursor's next cell, the automatic
// click or the automatic mode's end.
std::optional<uint32_t> clickWaitDue(Engine& e, const ClickCursor* c, bool autoClick, uint32_t start) {
    uint32_t now = e.platform.nowMs();
    std::optional<uint32_t> due;
    bool stays = c && c->picture.loopMode == 1 && c->cell + c->step >= c->picture.cells;  // on its last cell
    if (c && c->picture.cells > 1 && !stays) due = c->lastTick + static_cast<uint32_t>(std::max(c->picture.cellDelay, 0));
    if (autoClick) due = sooner(due, start + static_cast<uint32_t>(e.input.autoClickMs), now);
    if (e.read.autoMode)
        due = sooner(due, start + static_cast<uint32_t>(std::clamp<int64_t>(autoModeWait(e), 0, INT32_MAX)), now);
    return due;
}

// The right button during a cursor click wait: waits for its release, then acts as the right-click
// mode says. Returns whether the wait must end (the action left it).
bool rightButton(Engine& e) {
    InputState& in = e.input;
    while (in.rightDown && !waitInterrupted(e)) pumpIdle(e);
    in.rightClicked = false;
    if (in.systemAction && !waitInterrupted(e)) in.systemAction(e, -1);
    return waitInterrupted(e);
}

}  // namespace

// The automatic mode ends a click wait after its wait time (per character when negative).
int64_t autoModeWait(Engine& e) {
    int32_t t = e.window.autoWaitSlider.value;
    return t >= 0 ? int64_t(t) : int64_t(e.input.lastDisplayChars) * -int64_t(t);
}
// The automatic mode goes on once its time has passed and the voice has ended.
bool autoModeDue(Engine& e, uint32_t start, uint32_t now) {
    return int64_t(now - start) >= autoModeWait(e) && !channelPlaying(e, kVoiceChannel);
}

void saveDuringLongWait(Engine& e, uint32_t start, uint32_t now, bool& saved) {
    if (saved || now - start <= 1000 || !e.commands.longWaitSave) return;
    saved = true;
    e.commands.longWaitSave(e);
}

void clickWait(Engine& e, int cursor, int anchorX, int anchorY) {
    InputState& in = e.input;
    e.platform.dropPendingClicks();
    in.leftClicked = in.rightClicked = false;
    bool autoClick = in.autoClickMs != 0;
    if (!autoClick && (skipKeyHeld(e) || e.read.skipMode)) return;
    ClickCursor* c = cursor == 0 || cursor == 1 ? &in.cursors[cursor] : nullptr;
    CursorBackground bg;
    uint32_t start = e.platform.nowMs();
    if (c) {
        int x = c->relative ? anchorX + c->x : c->x;
        int y = c->relative ? anchorY + c->y : c->y;
        saveBackground(e.screen.displaySurface, {x, y, x + c->picture.cellWidth() - 1, y + c->picture.image.height() - 1}, bg);
        c->cell = 0;
        c->step = 1;
        c->lastTick = start;
        showCursorCell(e, *c, bg);
    }
    if (!autoClick && !e.read.autoMode) e.platform.awaitPlayer(cursor == 1 ? AwaitKind::Page : AwaitKind::Click);
    bool savedAll = false;
    while (!waitInterrupted(e)) {
        uint32_t now = e.platform.nowMs();
        if (e.read.autoMode && autoModeDue(e, start, now)) break;
        if (autoClick && now - start >= static_cast<uint32_t>(in.autoClickMs)) break;
        pumpIdle(e, clickWaitDue(e, c, autoClick, start));
        saveDuringLongWait(e, start, e.platform.nowMs(), savedAll);
        if (!autoClick) {
            if (in.leftClicked) {
                in.leftClicked = false;
                break;
            }
            if (skipKeyHeld(e) || e.read.skipMode) break;
        }
        if (c && !autoClick) {
            if (in.rightDown) {
                if (rightButton(e)) break;
                // The menu may have started skipping (the wait then ends) or the automatic mode.
                if (e.read.skipMode) break;
                if (!e.read.autoMode) e.platform.awaitPlayer(cursor == 1 ? AwaitKind::Page : AwaitKind::Click);
            }
            // A wheel turned away from the player opens the backlog here; towards the player does nothing.
            if (in.lastMessage == LastMessage::Wheel) {
                in.lastMessage = LastMessage::None;
                if (in.lastParam > 0 && in.backlogViewer) {
                    in.backlogViewer(e);
                    if (!waitInterrupted(e)) e.platform.awaitPlayer(cursor == 1 ? AwaitKind::Page : AwaitKind::Click);
                }
            }
        }
        animationTick(e);
        if (c && advanceCursor(*c, e.platform.nowMs())) showCursorCell(e, *c, bg);
    }
    // The click sound of this cursor's wait (clickvoice), unless skipping.
    if (!waitInterrupted(e) && !e.read.skipMode && !skipKeyHeld(e)) playClickVoice(e, cursor == 1 ? 1 : 0);
    if (c) {
        restoreBackground(e.screen.displaySurface, bg);
        presentToWindow(e, e.screen.displaySurface, bg.rect);
    }
}

void clickWait(Engine& e, bool pageWait) {
    clickWait(e, pageWait ? 1 : 0, e.input.textAnchorX, e.input.textAnchorY);
}

bool timedWait(Engine& e, int32_t ms, bool skippable) {
    InputState& in = e.input;
    e.platform.dropPendingClicks();
    uint32_t deadline = e.platform.nowMs() + static_cast<uint32_t>(std::max(ms, 0));
    bool returnSeenDown = false;
    while (static_cast<int32_t>(e.platform.nowMs() - deadline) < 0) {
        if (waitInterrupted(e)) return true;
        e.platform.sleepMs(2);
        if (pumpOnce(e) && skippable && in.lastMessage == LastMessage::LeftUp) return true;
        if (skippable && skipKeyHeld(e)) return true;
        returnSeenDown = returnSeenDown || in.returnDown;
        if (returnSeenDown && !in.returnDown) return true;
        if (skippable && e.read.skipMode) return true;
        animationTick(e);
    }
    return false;
}

void loadDefaultCursors(Engine& e) {
    for (ClickCursor& c : e.input.cursors) {
        c.tag.clear();
        c.relative = true;
        c.x = c.y = 0;
    }
    reloadCursors(e);
}

void reloadCursors(Engine& e) {
    static const char* const standard[2] = {":l/3,160,2;cursor0.bmp", ":l/3,160,2;cursor1.bmp"};
    for (int i = 0; i < 2; ++i) {
        ClickCursor& c = e.input.cursors[i];
        if (c.tag.empty()) loadCursorPicture(e, c.picture, standard[i], true);
        else loadCursorPicture(e, c.picture, c.tag, true);
    }
}
