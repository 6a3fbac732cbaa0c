// The text code's calls into the scene and the waits.
#include "text/hooks.h"

#include <algorithm>

#include "input/input_state.h"
#include "shell/engine.h"
#include "text/page.h"

namespace {

struct ProductTable {
    uint8_t t[256][256];
    ProductTable() {
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b) t[a][b] = static_cast<uint8_t>(a * b / 255);
    }
};

}  // namespace

const uint8_t (&productTable())[256][256] {
    static const ProductTable table;
    return table.t;
}

Surface& composedScreen(Engine& e) { return e.screen.displaySurface; }

void recomposeArea(Engine& e, const Rect& r) {
    // The scene below the window is the black background until pictures are composed here.
    Surface& s = composedScreen(e);
    Rect c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, s.width - 1), std::min(r.bottom, s.height - 1)};
    if (c.empty()) return;
    for (int y = c.top; y <= c.bottom; ++y) std::fill_n(s.row(y) + c.left * 3, (c.right - c.left + 1) * 3, uint8_t(0));
    composeWindow(e, s, c);
}

void showArea(Engine& e, const Rect& r, bool) {
    Surface& s = composedScreen(e);
    Rect c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, s.width - 1), std::min(r.bottom, s.height - 1)};
    if (!c.empty()) e.platform.present(s, c);
}

void textClickWait(Engine& e, bool pageWait, int, int) { clickWait(e, pageWait); }

void textDelay(Engine& e, int32_t ms, bool skippable) {
    InputState& in = e.input;
    in.leftClicked = false;
    in.lastKey = 0;
    uint32_t deadline = e.platform.nowMs() + static_cast<uint32_t>(std::max(ms, 0));
    while (static_cast<int32_t>(e.platform.nowMs() - deadline) < 0 && !textWaitInterrupted(e)) {
        waitStep(e, 2);
        if (in.lastKey == KeyReturn) break;
        if (skippable && (in.leftClicked || e.platform.keyHeld(KeyControl) || e.skipMode)) break;
        textAnimationTick(e);
    }
    in.leftClicked = false;
    in.lastKey = 0;
}

bool textWaitInterrupted(const Engine& e) {
    return e.exec.resetRequested || e.exec.waitResetRequested || e.closing;
}

bool skipTextRequested(Engine& e) {
    InputState& in = e.input;
    pumpOnce(e);
    bool asked = in.leftClicked || in.lastKey == KeyReturn || e.platform.keyHeld(KeyControl);
    if (asked) {
        in.leftClicked = false;
        in.lastKey = 0;
    }
    return asked;
}

void textAnimationTick(Engine&) {}

int menuSpeedIndex(const Engine&) { return 1; }

bool textSpeedSlider(const Engine&, int32_t&) { return false; }

bool clickWaitsPerPage(const Engine&) { return false; }

void setChipSpritesVisible(Engine&, bool) {}

bool windowImageSize(Engine&, const std::string&, int&, int&) { return false; }

void drawWindowImage(Engine&, Surface&, const Rect&, int, int) {}
