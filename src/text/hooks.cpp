// The text code's calls into the scene and the waits.
#include "text/hooks.h"

#include <algorithm>

#include "graphics/graphics.h"
#include "input/input_state.h"
#include "shell/engine.h"
#include "text/page.h"

const uint8_t (&productTable())[256][256] { return blendTable().t; }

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
    copyRect(s, e.screen.displaySurface, c);
    e.platform.present(e.screen.displaySurface, c);
}

void textClickWait(Engine& e, bool pageWait, int x, int y) {
    e.input.textAnchorX = x;
    e.input.textAnchorY = y;
    clickWait(e, pageWait);
}

void textDelay(Engine& e, int32_t ms, bool skippable) { timedWait(e, ms, skippable); }

bool textWaitInterrupted(const Engine& e) {
    return e.exec.resetRequested || e.exec.waitResetRequested || e.closing;
}

bool skipTextRequested(Engine& e) {
    InputState& in = e.input;
    if (!pumpOnce(e)) return skipKeyHeld(e);
    bool enter = in.lastMessage == LastMessage::Char && in.lastParam == '\r';
    if (in.leftClicked || enter) {
        in.leftClicked = false;
        in.lastMessage = LastMessage::None;
        return true;
    }
    return skipKeyHeld(e);
}

void textAnimationTick(Engine& e) { animationTick(e); }

int menuSpeedIndex(const Engine& e) { return std::clamp(e.window.textSpeed, 0, 2); }

bool textSpeedSlider(const Engine& e, int32_t& value) {
    if (!e.window.textSpeedItemUsed) return false;
    value = e.window.textSpeedSlider.value;
    return true;
}

bool clickWaitsPerPage(const Engine& e) { return e.window.pageMode == 1; }

const std::string& menuFontFace(const Engine& e) { return e.window.currentFont; }

void setChipSpritesVisible(Engine& e, bool visible) {
    for (int32_t n : e.text.window.chipSprites) {
        if (n < 0 || n >= Graphics::spriteCount) continue;
        e.gfx.sprites[size_t(n)].visible = visible;
        markSprite(e, n);
    }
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
