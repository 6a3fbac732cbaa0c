// Script commands for waits, timers, the click-wait cursors, the mouse and the game controller.
#include <algorithm>
#include <string>

#include "input/cursor_picture.h"
#include "engine/input_state.h"
#include "input/traps.h"
#include "script/variables.h"
#include "core/sjis.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "engine/engine.h"
#include "window/window.h"
#include "graphics/graphics.h"
#include "input/waits.h"

namespace {

// A click wait without cursor while the right click is switched off.
void plainClickWait(Engine& e) {
    // -2 switches the right click off for this wait only; the saved mode is put back after
    // clickWait returns.
    int mode = e.input.rightClickMode;
    e.input.rightClickMode = -2;
    clickWait(e, -1, 0, 0);
    e.input.rightClickMode = mode;
}

void cmdClick(Engine& e) { plainClickWait(e); }

void cmdLrclick(Engine& e) {
    InputState& in = e.input;
    // Clicks from before the command are cleared, so only a new click ends the wait.
    in.leftClicked = in.rightClicked = false;
    e.platform.awaitPlayer(AwaitKind::Click);
    while (!in.leftClicked && !in.rightClicked && !e.exec.resetRequested && !e.exec.closing) {
        pumpIdle(e);
        animationTick(e);
    }
    // The result is 1 for a left click, and 0 for a right click or a wait ended by a reset request
    // or closing.
    e.result.number = in.leftClicked ? 1 : 0;
    in.leftClicked = in.rightClicked = false;
}

void cmdClickpos(Engine& e) {
    int32_t x = readNumberVariable(e, "clickposの第一引数は数字変数です。");
    expectComma(e);
    int32_t y = readNumberVariable(e, "clickposの第ニ引数は数字変数です。");
    plainClickWait(e);
    // After a reset request both variables are left untouched.
    if (e.exec.resetRequested) return;
    storeClamped(e, x, e.input.clickX);
    storeClamped(e, y, e.input.clickY);
}

void cmdClickclear(Engine& e) { e.input.clickX = e.input.clickY = -1; }

// wait ignores clicks, Ctrl and skip mode; delay ends on them.
void cmdWait(Engine& e) { timedWait(e, readNumericArgument(e), false); }
void cmdDelay(Engine& e) { timedWait(e, readNumericArgument(e), true); }

// Waits in 1 ms steps while `still` holds; false when the wait was interrupted (reset, quit).
template <typename Condition>
bool waitWhile(Engine& e, Condition still) {
    // Each pass is a 1 ms timed wait, so events are pumped and the animation ticks; an early end
    // (Enter released, reset, closing) aborts the whole wait.
    while (still()) {
        if (timedWait(e, 1, false) || e.exec.resetRequested || e.exec.closing) return false;
    }
    return true;
}

// spwait: waits for a sprite's animation to reach its last cell; a looping animation is held there
// for one cell delay and then starts again at cell 0.
void cmdSpwait(Engine& e) {
    // Any sprite number outside 0 to spriteCount - 1 is a fatal error.
    int32_t n = readNumericArgument(e);
    if (n < 0 || n >= Graphics::spriteCount)
        fatalSjis(e, sj("エラー"), sj("スプライト番号") + std::to_string(n) + sj("は0～999の範囲外です。"));
    Sprite& s = e.gfx.sprites[static_cast<size_t>(n)];
    ImageSurface& p = s.pic;
    // Only a shown, animated sprite ever changes its cell: waiting for any other would never end.
    auto animated = [&]() {
        return !s.tag.empty() && s.visible && p.loaded() && p.cellCount > 1 && p.animMode >= AnimLoop &&
               p.animMode <= AnimPingPong;
    };
    if (!animated()) return;
    // A looping sprite sitting on cell 0 is first waited off it, and then every mode waits for the
    // last cell. Example: 4 cells, now on 0: waits until cell 1, then until cell 3.
    int32_t last = p.cellCount - 1;
    if (p.animMode != AnimOnce && p.currentCell == 0 && !waitWhile(e, [&]() { return animated() && p.currentCell == 0; }))
        return;
    if (!waitWhile(e, [&]() { return animated() && p.currentCell != last; }) || !animated()) return;
    // A cellDelay of -1 means per-cell delays: the current cell's own entry is used, or 0 when the
    // list is too short.
    int32_t delay = p.cellDelay;
    if (delay == -1) {
        size_t c = static_cast<size_t>(std::clamp(p.currentCell, 0, p.cellCount - 1));
        delay = c < p.cellDelays.size() ? p.cellDelays[c] : 0;
    }
    if (p.animMode == AnimOnce) {
        timedWait(e, delay, false);
        return;
    }
    // A cellDelay of 99999 holds the looping animation on its last cell while that cell's delay is
    // waited out; the cell is then set to 0 by hand and handed to markSprite.
    int32_t saved = p.cellDelay;
    p.cellDelay = 99999;
    timedWait(e, delay, false);
    p.cellDelay = saved;
    p.currentCell = 0;
    if (animated()) markSprite(e, n);
}

void cmdResettimer(Engine& e) { e.input.timerBase = e.platform.nowMs(); }

void cmdGettimer(Engine& e) {
    int32_t v = readNumberVariable(e, "gettimerの引数は数字変数です。");
    // Unsigned subtraction keeps the elapsed time right across the clock's wrap; the result is
    // stored as int32.
    storeClamped(e, v, static_cast<int32_t>(e.platform.nowMs() - e.input.timerBase));
}

void cmdWaittimer(Engine& e) {
    // The target is timerBase plus the argument, a point on the resettimer clock. Example:
    // resettimer at 1000, then waittimer 500 at 1800: until is 1500, already past, so no wait.
    uint32_t until = e.input.timerBase + static_cast<uint32_t>(readNumericArgument(e));
    while (static_cast<int32_t>(e.platform.nowMs() - until) < 0 && !e.exec.resetRequested && !e.exec.closing) {
        pumpIdle(e, until);
        animationTick(e);
    }
}

void cmdAutoclick(Engine& e) {
    int32_t ms = readNumericArgument(e);
    // Once autoClickMs is nonzero, clickWait ignores clicks and ends after that many ms.
    menuCommand(e, MenuClickDef);
    e.input.autoClickMs = ms;
}

void setCursor(Engine& e, bool relative) {
    int32_t which = readNumericArgument(e);
    if (which != 0 && which != 1) fatalScriptError(e, "エラー", "カーソルは０（通常）と１（クリック消去用）です。");
    expectComma(e);
    std::string tag = readStringArgument(e);
    expectComma(e);
    int32_t x = readNumericArgument(e);
    expectComma(e);
    int32_t y = readNumericArgument(e);
    ClickCursor& c = e.input.cursors[which];
    // A bad tag is a fatal error here; the picture is then already reset, but the tag and position
    // keep their old values.
    loadCursorPicture(e, c.picture, tag, false);
    c.tag = tag;
    c.relative = relative;
    c.x = x;
    c.y = y;
}

void cmdSetcursor(Engine& e) { setCursor(e, true); }
void cmdAbssetcursor(Engine& e) { setCursor(e, false); }

void cmdGetmousepos(Engine& e) {
    int32_t x = readNumberVariable(e, "getmouseposの第一引数は数字変数です。");
    expectComma(e);
    int32_t y = readNumberVariable(e, "getmouseposの第ニ引数は数字変数です。");
    storeClamped(e, x, e.input.mouseX);
    storeClamped(e, y, e.input.mouseY);
}

void cmdMovemousecursor(Engine& e) {
    int32_t x = readNumericArgument(e);
    expectComma(e);
    int32_t y = readNumericArgument(e);
    // The stored position is updated at once, so getmousepos sees it before the window procedure
    // reports the move.
    e.platform.warpPointer(x, y);
    e.input.mouseX = x;
    e.input.mouseY = y;
}

void cmdGetjoypad(Engine& e) {
    static const char* const ordinals[10] = {"第一", "第ニ", "第三", "第四", "第五",
                                             "第六", "第七", "第八", "第九", "第十"};
    int32_t vars[10];
    for (int i = 0; i < 10; ++i) {
        if (i > 0) expectComma(e);
        vars[i] = readNumberVariable(e, std::string("getjoypadの") + ordinals[i] + "引数は数字変数です。");
    }
    // All ten variables are zeroed first, so they read 0 when no controller can be read.
    for (int32_t v : vars) storeClamped(e, v, 0);
    GamepadState pad;
    if (!e.platform.readGamepad(pad)) return;
    storeClamped(e, vars[0], pad.x);
    storeClamped(e, vars[1], pad.y);
    // Variables three to ten receive the eight buttons.
    for (int i = 0; i < 8; ++i) storeClamped(e, vars[2 + i], pad.buttons[i]);
}

// usewheel, useescspc and ctrlalt only switch on; no command here switches them off.
void cmdUsewheel(Engine& e) { e.input.useWheel = true; }
void cmdUseescspc(Engine& e) { e.input.useEscSpc = true; }
void cmdCtrlalt(Engine& e) { e.input.ctrlAlt = true; }

}  // namespace

void registerWaitCommands(CommandTable& t) {
    t.add("click", cmdClick);
    t.add("lrclick", cmdLrclick);
    t.add("clickpos", cmdClickpos);
    t.add("clickclear", cmdClickclear);
    t.add("wait", cmdWait);
    t.add("delay", cmdDelay);
    t.add("spwait", cmdSpwait);
    t.add("resettimer", cmdResettimer);
    t.add("gettimer", cmdGettimer);
    t.add("waittimer", cmdWaittimer);
    t.add("autoclick", cmdAutoclick);
    t.add("setcursor", cmdSetcursor);
    t.add("abssetcursor", cmdAbssetcursor);
    t.add("getmousepos", cmdGetmousepos);
    t.add("movemousecursor", cmdMovemousecursor);
    t.add("getjoypad", cmdGetjoypad);
    t.add("usewheel", cmdUsewheel);
    t.add("useescspc", cmdUseescspc);
    t.add("ctrlalt", cmdCtrlalt);
}
