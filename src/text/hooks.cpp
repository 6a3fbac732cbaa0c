// The text code's calls into the scene and the waits.
#include "text/hooks.h"

#include <algorithm>

#include "graphics/graphics.h"
#include "engine/input_state.h"
#include "engine/engine.h"
#include "text/text.h"
#include "input/waits.h"
#include "window/window.h"

void textClickWait(Engine& e, bool pageWait, int x, int y) {
    // The anchor is stored before the wait starts, so the wait's cursor is placed at this text
    // position.
    e.input.textAnchorX = x;
    e.input.textAnchorY = y;
    clickWait(e, pageWait);
}

void textDelay(Engine& e, int32_t ms, bool skippable) { timedWait(e, ms, skippable); }

bool textWaitInterrupted(const Engine& e) {
    return waitHandedBack(e.exec);
}

bool skipTextRequested(Engine& e) {
    InputState& in = e.input;
    // When pumpOnce reports false, only the skip key decides.
    if (!pumpOnce(e)) return skipKeyHeld(e);
    bool enter = in.lastMessage == LastMessage::Char && in.lastParam == '\r';
    // A left click or an Enter character is consumed by clearing its flag and the last message, so
    // the same press does not also end the following wait.
    if (in.leftClicked || enter) {
        in.leftClicked = false;
        in.lastMessage = LastMessage::None;
        return true;
    }
    return skipKeyHeld(e);
}

void textAnimationTick(Engine& e) { animationTick(e); }

// Any out-of-range menu speed is clamped into 0..2.
int menuSpeedIndex(const Engine& e) { return std::clamp(e.window.textSpeed, 0, 2); }

bool textSpeedSlider(const Engine& e, int32_t& value) {
    // The slider's value is reported only when the menu actually uses a text-speed item.
    if (!e.window.textSpeedItemUsed) return false;
    value = e.window.textSpeedSlider.value;
    return true;
}

bool clickWaitsPerPage(const Engine& e) { return e.window.pageMode == 1; }

const std::string& menuFontFace(const Engine& e) { return e.window.currentFont; }

void setChipSpritesVisible(Engine& e, bool visible) {
    for (int32_t n : e.text.window.chipSprites) {
        // Numbers outside the sprite table are skipped. Each changed sprite is marked so that
        // composition redraws it.
        if (n < 0 || n >= Graphics::spriteCount) continue;
        e.gfx.sprites[size_t(n)].visible = visible;
        markSprite(e, n);
    }
}

