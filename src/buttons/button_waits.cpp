// The button waits: hover, clicks, keys, the wheel, the timeout and the pointer leaving the area,
// each turned into the number the script receives.
#include <algorithm>

#include "graphics/graphics.h"
#include "buttons/buttons.h"
#include "input/buttons.h"
#include "script/variables.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "engine/engine.h"
#include "window/window.h"
#include "text/choices.h"
#include "input/waits.h"
#include "sound/sound.h"

namespace {

// Textbtnwait and Selectbtnwait are the text waits, where text buttons may take part and a click
// pending at the start ends skip and auto mode. Only Textbtnwait ends by itself on skip, automatic
// click or auto mode. Only Btnwait empties the button table after a positive result.
enum class WaitKind { Btnwait, Btnwait2, Textbtnwait, Selectbtnwait };

// What the pointer is over: a table button or a text button of the page.
struct Hover {
    // Each field is an index into its list, and -1 means none. The text index is filled only when
    // no table button is hit, so at most one of the two is set.
    int table = -1;
    int text = -1;
    bool operator==(const Hover&) const = default;
};

// The state of one buttonWait call. start is the basis for the automatic click, auto mode and
// lastWaitMs. enterReleased lets Return count only once it is up. lastCursorMove and cursorMoved
// limit Up and Down to one move per 125 ms.
struct Wait {
    Engine& e;
    WaitKind kind;
    bool textButtons;  // text buttons of the page take part
    Hover hover;
    uint32_t start = 0;
    bool enterReleased = false;
    uint32_t lastCursorMove = 0;
    bool cursorMoved = false;
};

bool interrupted(const Engine& e) { return waitHandedBack(e.exec); }

bool voiceSilent(const Engine& e) { return !channelPlaying(e, kVoiceChannel); }

bool isSpriteButton(const Button& b) { return b.kind == ButtonKind::Sprite; }
// sourceY holds -1 minus the sprite number, so sourceY -4 gives sprite 3.
int spriteOf(const Button& b) { return -1 - b.sourceY; }
bool isTransformedButton(const Button& b) { return b.kind == ButtonKind::Transformed; }
bool isCselButton(const Button& b) { return b.kind == ButtonKind::CselItem; }

// Whether pixel (px, py) of the picture's current cell is drawn (not keyed out or masked away).
bool opaqueAt(const ImageSurface& p, int px, int py) {
    const Surface& s = p.dib;
    if (!p.loaded() || px < 0 || py < 0 || px >= p.visibleWidth() || py >= s.height) return false;
    // A cell count of 0 is treated as 1, and the current cell is clamped into range.
    int cell = std::clamp(p.currentCell, 0, std::max(p.cellCount, 1) - 1);
    // Cells lie side by side, so cell 2 of a 40-pixel-wide cell starts at column 80.
    int sx = p.cellWidth() * cell + px;
    if (sx >= s.width) return false;
    if (s.bitsPerPixel == 8) {
        int index = s.row(py)[sx];
        // The key is the index at row 0's first pixel for ModeLeftUp and its last pixel for
        // ModeRightUp.
        if (p.mode == ModeLeftUp) return index != s.row(0)[0];
        if (p.mode == ModeRightUp) return index != s.row(0)[s.width - 1];
        if (p.mode == ModeColorKey) return index != p.keyIndex;
        return true;
    }
    if (s.bitsPerPixel != 24) return true;
    const uint8_t* c = s.row(py) + 3 * sx;
    if (p.mode == ModeAlpha) {
        // The mask lies visibleWidth columns to the right of the colour pixel, and only its first
        // byte is tested.
        int mx = sx + p.visibleWidth();
        return mx < s.width && s.row(py)[3 * mx] < 255;  // a white mask lets the screen through
    }
    if (p.mode == ModeLeftUp || p.mode == ModeRightUp) {
        const uint8_t* k = s.row(0) + (p.mode == ModeLeftUp ? 0 : 3 * (s.width - 1));
        return !std::equal(c, c + 3, k);
    }
    if (p.mode == ModeColorKey)
        return !(c[0] == uint8_t(p.keyBlue) && c[1] == uint8_t(p.keyGreen) && c[2] == uint8_t(p.keyRed));
    return true;
}

bool inside(const Button& b, int x, int y) {
    // The edges are computed in 64 bits so that left + width cannot overflow. A width of 0 makes
    // right = left - 1, which no x satisfies.
    int64_t right = int64_t(b.left) + b.width - 1, bottom = int64_t(b.top) + b.height - 1;
    return x >= b.left && x <= right && y >= b.top && y <= bottom;
}

int findTableButton(Engine& e, int x, int y) {
    const ButtonTable& t = e.buttons;
    for (size_t i = 0; i < t.buttons.size(); ++i) {
        const Button& b = t.buttons[i];
        // Buttons numbered at or below maskBelow are ignored, and the first match in table order
        // wins.
        if (b.number <= t.options.maskBelow || !inside(b, x, y)) continue;
        // With transparent hits, a sprite button counts only where its sprite's pixel, taken
        // relative to the sprite's position, is drawn.
        if (t.options.transparentHits && isSpriteButton(b)) {
            const Sprite& s = e.gfx.sprites[static_cast<size_t>(spriteOf(b))];
            if (!opaqueAt(s.pic, x - s.x, y - s.y)) continue;
        }
        return static_cast<int>(i);
    }
    return -1;
}

// A text button covers its first line from its start, whole lines between, and its last line up to
// its end.
bool insideTextButton(const CharacterGrid& g, const TextButtonRecord& b, int x, int y) {
    if (y < b.top || y > b.bottom) return false;
    // For example, with top 100, bottom 159, pitchY 30 and glyphH 24, y = 110 is on the first line
    // and y = 140 is on the last (140 > 135). A one-line button is bounded by its own left and
    // right.
    bool firstLine = y < b.top + g.pitchY;
    bool lastLine = y > b.bottom - g.glyphH;
    if (firstLine && lastLine) return x >= b.left && x <= b.right;
    if (firstLine) return x >= b.left && x <= g.right;
    if (lastLine) return x >= g.originX && x <= b.right;
    return x >= g.originX && x <= g.right;
}

int findTextButton(Engine& e, int x, int y) {
    CharacterGrid g = characterGrid(e);
    const std::vector<TextButtonRecord>& tb = e.text.buttons.records;
    for (size_t i = 0; i < tb.size(); ++i)
        if (tb[i].number > e.buttons.options.maskBelow && insideTextButton(g, tb[i], x, y)) return static_cast<int>(i);
    return -1;
}

Hover findHover(Wait& w, int x, int y) {
    Hover h;
    h.table = findTableButton(w.e, x, y);
    if (h.table < 0 && w.textButtons) h.text = findTextButton(w.e, x, y);
    return h;
}

int32_t hoverNumber(const Engine& e, const Hover& h) {
    if (h.table >= 0) return e.buttons.buttons[static_cast<size_t>(h.table)].number;
    if (h.text >= 0) return e.text.buttons.records[static_cast<size_t>(h.text)].number;
    // Zero when the pointer is over no button.
    return 0;
}

// Shows what changed in the scene (sprite cells, action strings) at once.
void showDirty(Engine& e) {
    const DirtyRect& d = e.gfx.dirty;
    if (!d.pending()) return;
    Rect r{d.left, d.top, d.right, d.bottom};
    composeScene(e, &r);
    runEffect(e, 1, 0, "", &r);
}

void drawTextButton(Engine& e, int index, bool active) {
    const TextButtonRecord& b = e.text.buttons.records[static_cast<size_t>(index)];
    drawWindowString(e, b.text, b.left, b.top, e.text.buttons.linkColour[active ? 1 : 0]);
}

const std::string& textButtonAction(const Engine& e, int index) {
    // An index with no action yields this empty string.
    static const std::string none;
    const std::vector<std::string>& a = e.buttons.textButtonActions;
    return static_cast<size_t>(index) < a.size() ? a[static_cast<size_t>(index)] : none;
}

void drawCselButton(Engine& e, const Button& b, bool lit) {
    // sourceX holds -1 minus the custom-choice item, and items beyond the list are skipped.
    size_t item = static_cast<size_t>(-1 - b.sourceX);
    if (item >= e.choices.csel.size()) return;
    const ChoiceStyle& s = e.choices.style;
    drawWindowString(e, e.choices.csel[item].text, b.left, b.top, lit ? s.onColour : s.offColour);
}

void lightTableButton(Engine& e, const Button& b, bool lit) {
    if (isCselButton(b)) return drawCselButton(e, b, lit);
    if (isTransformedButton(b)) {
        // sourceY holds -1000 minus the transformed sprite's number.
        TransformedSprite& t = e.gfx.transformed[static_cast<size_t>(-1000 - b.sourceY)];
        // Lighting shows a hidden transformed sprite that has a tag, but unlighting does not hide
        // it again.
        if (lit && !t.visible && !t.tag.empty()) {
            t.visible = true;
            markTransformed(e, -1000 - b.sourceY);
        }
    } else if (isSpriteButton(b)) {
        int n = spriteOf(b);
        Sprite& s = e.gfx.sprites[static_cast<size_t>(n)];
        if (s.tag.empty()) return;
        // A sprite with two or more cells shows cell 1 when lit and cell 0 otherwise. An unlit
        // sprite keeps its visibility.
        int32_t cell = lit && s.pic.cellCount > 1 ? 1 : 0;
        if (lit) s.visible = true;
        s.pic.currentCell = cell;
        markSprite(e, n);
    } else {
        // A picture button: the screen under it, and when lit its part of the button picture.
        Rect r{b.left, b.top, b.left + b.width - 1, b.top + b.height - 1};
        composeScene(e, &r);
        if (lit) drawImage(e.buttons.image, e.gfx.scene, &r, b.left - b.sourceX, b.top - b.sourceY,
                           e.screen.screenWidth, e.screen.screenHeight);
        runEffect(e, 1, 0, "", &r);
    }
    // The button's action runs only when it is lit.
    if (lit) runSpriteString(e, b.action);
    showDirty(e);
}

void setHover(Wait& w, const Hover& h) {
    Engine& e = w.e;
    // An unchanged hover redraws nothing and does not run the action again.
    if (h == w.hover) return;
    ButtonTable& t = e.buttons;
    // The old button is unlit before the new one is lit, so where they overlap the lit look stays
    // on top.
    if (w.hover.table >= 0) lightTableButton(e, t.buttons[static_cast<size_t>(w.hover.table)], false);
    if (w.hover.text >= 0) drawTextButton(e, w.hover.text, false);
    w.hover = h;
    if (h.table >= 0) lightTableButton(e, t.buttons[static_cast<size_t>(h.table)], true);
    else if (h.text >= 0) {
        drawTextButton(e, h.text, true);
        runSpriteString(e, textButtonAction(e, h.text));
    } else {
        // Leaving every button runs the default action.
        runSpriteString(e, t.defaultAction);
    }
    showDirty(e);
}

// Every button in its resting look, the default action run, the screen brought up to date.
void prepareButtons(Wait& w) {
    Engine& e = w.e;
    for (const Button& b : e.buttons.buttons) {
        // Only sprite buttons are reset here, and a sprite without a tag is left alone.
        if (!isSpriteButton(b)) continue;
        Sprite& s = e.gfx.sprites[static_cast<size_t>(spriteOf(b))];
        if (s.tag.empty()) continue;
        s.pic.currentCell = 0;
        s.visible = true;
        markSprite(e, spriteOf(b));
    }
    runSpriteString(e, e.buttons.defaultAction);
    showDirty(e);
    if (w.textButtons)
        for (size_t i = 0; i < e.text.buttons.records.size(); ++i) drawTextButton(e, static_cast<int>(i), false);
    for (const Button& b : e.buttons.buttons)
        if (isCselButton(b)) drawCselButton(e, b, false);
}

// The page cleared and committed when custom-choice items were buttons (not in selectbtnwait).
void endCustomChoice(Wait& w) {
    if (w.kind != WaitKind::Selectbtnwait && cselButtonsDefined(w.e)) clearChoicePage(w.e);
}

// Up/Down without `getcursor`: the pointer goes to the previous or next button.
void moveToNeighbour(Wait& w, int step) {
    Engine& e = w.e;
    const std::vector<Button>& bs = e.buttons.buttons;
    int n = static_cast<int>(bs.size());
    if (n == 0) return;
    // Starting one place before the first button, or after the last, makes the first step land on
    // button 0 or button n - 1.
    int from = w.hover.table >= 0 ? w.hover.table : (step > 0 ? -1 : n);
    for (int k = 1; k <= n; ++k) {
        // The double modulo keeps negative values in range: from 0 with step -1 and n = 4, (-1 % 4
        // + 4) % 4 = 3.
        int i = ((from + step * k) % n + n) % n;
        const Button& b = bs[static_cast<size_t>(i)];
        // Buttons with a left or top edge at or below 0 are skipped.
        if (b.left <= 0 || b.top <= 0) continue;
        // The pointer aims at the button's centre, clamped onto the screen.
        int x = static_cast<int>(std::clamp<int64_t>(b.left + int64_t(b.width) / 2, 0, e.screen.screenWidth - 1));
        int y = static_cast<int>(std::clamp<int64_t>(b.top + int64_t(b.height) / 2, 0, e.screen.screenHeight - 1));
        // With transparent hits, the first drawn pixel found row by row from the button's top-left
        // corner replaces the centre, so the warp actually hovers the sprite.
        if (e.buttons.options.transparentHits && isSpriteButton(b)) {
            const Sprite& s = e.gfx.sprites[static_cast<size_t>(spriteOf(b))];
            bool found = false;
            for (int py = 0; py < b.height && !found; ++py)
                for (int px = 0; px < b.width && !found; ++px)
                    if (opaqueAt(s.pic, b.left + px - s.x, b.top + py - s.y)) {
                        x = b.left + px;
                        y = b.top + py;
                        found = true;
                    }
        }
        e.platform.warpPointer(x, y);
        e.input.mouseX = x;
        e.input.mouseY = y;
        setHover(w, findHover(w, x, y));
        return;
    }
}

// Waits (at most 125 ms) for the key to be let go, then drops what is left of it.
void awaitRelease(Engine& e, int key) {
    uint32_t until = e.platform.nowMs() + 125;
    // The signed difference keeps the 125 ms limit correct when the millisecond clock wraps.
    while (e.platform.keyHeld(key) && static_cast<int32_t>(e.platform.nowMs() - until) < 0 && !interrupted(e))
        pumpIdle(e);
    // Clicks left over from the key are dropped so that they cannot end the next wait.
    e.platform.dropPendingClicks();
    e.input.leftClicked = false;
}

// The result of a key, or 1000 when the key means nothing to this wait.
constexpr int32_t noResult = 1000;

int32_t keyResult(Wait& w, int key) {
    Engine& e = w.e;
    const ButtonOptions& o = e.buttons.options;
    const InputState& in = e.input;
    // For example, F1 gives 21 and F12 gives 32, while z, x and c give 51 to 53.
    if (key == KeyPageUp && (o.getPage || o.getPageUp)) return 12;
    if (key == KeyPageDown && o.getPage) return 13;
    if (key == KeyInsert && o.getInsert) return 50;
    if (o.getZxc && (key == 'z' || key == 'x' || key == 'c')) return key == 'z' ? 51 : key == 'x' ? 52 : 53;
    if (key == KeyReturn && in.getEnter && w.enterReleased) return 19;
    if (key == KeyTab && o.getTab) return 20;
    if (key >= KeyF1 && key <= KeyF12 && o.getFunction) return 21 + (key - KeyF1);
    if (o.getCursor) {
        if (key == KeyUp) return 40;
        if (key == KeyRight) return 41;
        if (key == KeyDown) return 42;
        if (key == KeyLeft) return 43;
    } else if (key == KeyUp || key == KeyDown) {
        uint32_t now = e.platform.nowMs();
        // The first press always moves the pointer, and repeats within 125 ms of the last move are
        // ignored. The unsigned difference survives the clock wrapping.
        if (!w.cursorMoved || now - w.lastCursorMove >= 125) {
            w.cursorMoved = true;
            w.lastCursorMove = now;
            moveToNeighbour(w, key == KeyUp ? -1 : 1);
        }
        return noResult;
    }
    if (in.useEscSpc && key == KeySpace && !o.spaceClicks) return 11;
    if (in.useEscSpc && key == KeyEscape) {
        // With escOut, Escape while over a table button moves the pointer to the escOut point
        // instead of ending the wait with -10.
        if (o.escOut && w.hover.table >= 0) {
            e.platform.warpPointer(o.escOutX, o.escOutY);
            w.e.input.mouseX = o.escOutX;
            w.e.input.mouseY = o.escOutY;
            setHover(w, findHover(w, o.escOutX, o.escOutY));
            return noResult;
        }
        return -10;
    }
    return noResult;
}

// Mouse moves: the area line, then the hover; returns a result or noResult.
int32_t pointerMoved(Wait& w, int x, int y) {
    Engine& e = w.e;
    const ButtonOptions& o = e.buttons.options;
    // A positive areaLine ends the wait with -4 above it, and a negative one ends it below
    // -areaLine, so -400 ends on y = 401. The 64-bit negation avoids overflow at INT32_MIN.
    if ((o.areaLine > 0 && y < o.areaLine) || (o.areaLine < 0 && y > -int64_t(o.areaLine))) {
        refreshNow(e);
        endCustomChoice(w);
        return -4;
    }
    setHover(w, findHover(w, x, y));
    int32_t n = hoverNumber(e, w.hover);
    // A hovered button numbered between hoverMin and hoverMax ends the wait at once, but only when
    // hoverMin is 0 or more.
    if ((w.hover.table >= 0 || w.hover.text >= 0) && o.hoverMin >= 0 && n >= o.hoverMin && n <= o.hoverMax) return n;
    return noResult;
}

int32_t clickResult(Wait& w, int x, int y) {
    Engine& e = w.e;
    endCustomChoice(w);
    Hover h = findHover(w, x, y);
    // The clicked text button is remembered for erasetextbtn.
    if (h.text >= 0) e.buttons.lastTextButton = h.text;
    // A click outside every button gives 0.
    return hoverNumber(e, h);
}

// One event through the window procedure and its meaning for the wait.
int32_t handleEvent(Wait& w, const Event& ev) {
    Engine& e = w.e;
    InputState& in = e.input;
    const ButtonOptions& o = e.buttons.options;
    int32_t r = noResult;
    switch (ev.type) {
    case EventType::MouseMove: r = pointerMoved(w, ev.x, ev.y); break;
    case EventType::MouseDown:
        if (ev.button != MouseButton::Left) break;
        // With actOnPress, the press itself ends the wait. Otherwise, zeroOnPressOutside makes a
        // press outside every button give 0.
        if (o.actOnPress) r = clickResult(w, ev.x, ev.y);
        else if (o.zeroOnPressOutside && findHover(w, ev.x, ev.y) == Hover{}) r = 0;
        break;
    case EventType::KeyUp:
        if (ev.key == KeyReturn) w.enterReleased = true;
        break;
    case EventType::KeyDown:
        r = keyResult(w, ev.key);
        // Only a key that ends the wait waits for its release.
        if (r != noResult) awaitRelease(e, ev.key);
        break;
    case EventType::Wheel:
        if (!in.useWheel) break;
        endCustomChoice(w);
        // The wheel gives -2 for a positive delta and -3 otherwise.
        r = ev.wheel > 0 ? -2 : -3;
        break;
    default: break;
    }
    // An event's own result comes before pending clicks, and a left click is handled before a
    // right click.
    if (r != noResult) return r;
    if (in.leftClicked) {
        in.leftClicked = false;
        return clickResult(w, in.mouseX, in.mouseY);
    }
    if (in.rightClicked) {
        in.rightClicked = false;
        endCustomChoice(w);
        return -1;
    }
    return noResult;
}

bool playerEvent(const Event& ev) {
    // Releases and the wheel let a wait that does not end by itself stop for the player again.
    return ev.type == EventType::MouseUp || ev.type == EventType::KeyUp || ev.type == EventType::Wheel;
}

// When the wait next ends by itself: its timeout, or in a text button wait the automatic click or the
// end of the automatic mode's wait.
std::optional<uint32_t> buttonWaitDue(const Wait& w, uint32_t counted, bool autoClick) {
    Engine& e = w.e;
    const ButtonOptions& o = e.buttons.options;
    uint32_t now = e.platform.nowMs();
    std::optional<uint32_t> due;
    if (o.timeoutMs >= 0) {
        uint32_t timeout = static_cast<uint32_t>(o.timeoutMs);
        // One millisecond is added so that counted strictly exceeds the timeout. With a timeout of
        // 1000 and 400 counted, the wait is due at now + 601, and once counted reaches the timeout
        // it is due at now + 1.
        due = now + (timeout - std::min(counted, timeout)) + 1;
    }
    if (w.kind == WaitKind::Textbtnwait) {
        if (autoClick) due = sooner(due, w.start + static_cast<uint32_t>(e.input.autoClickMs), now);
        if (e.read.autoMode)
            due = sooner(due, w.start + static_cast<uint32_t>(std::clamp<int64_t>(autoModeWait(e), 0, INT32_MAX)), now);
    }
    return due;
}

int32_t buttonWait(Engine& e, WaitKind kind) {
    InputState& in = e.input;
    ButtonTable& t = e.buttons;
    const ButtonOptions& o = t.options;
    bool textWait = kind == WaitKind::Textbtnwait || kind == WaitKind::Selectbtnwait;
    Wait w{e, kind, textWait && o.textButtonsOn, {}};
    bool skipAtStart = e.read.skipMode, autoAtStart = e.read.autoMode;

    // Skip mode is switched off for every wait but Textbtnwait, and it is not restored afterwards.
    if (kind != WaitKind::Textbtnwait) e.read.skipMode = false;
    if (textWait && (in.leftClicked || in.rightClicked)) e.read.skipMode = e.read.autoMode = false;
    e.platform.dropPendingClicks();
    in.leftClicked = in.rightClicked = false;
    // Actions are cleared when the page has no text buttons.
    if (e.text.buttons.records.empty()) e.buttons.textButtonActions.clear();
    if (!textWait) hideWindowForButtons(e);
    prepareButtons(w);

    bool autoClick = in.autoClickMs != 0;
    // This return of 0 comes after the buttons are drawn and leaves lastWaitMs unchanged.
    if (kind == WaitKind::Textbtnwait && ((e.read.skipMode && !autoClick) || skipKeyHeld(e))) return 0;

    int px = in.mouseX, py = in.mouseY;
    e.platform.pointer(px, py);
    w.start = e.platform.nowMs();
    // A Return already held at the start must be let go before it counts.
    w.enterReleased = !in.returnDown;
    int32_t result = noResult;
    // Unless the nudge is turned off, the pointer's position is judged at once, and that alone may
    // end the wait with -4 or a hover number.
    if (!t.noPointerNudge) result = pointerMoved(w, px, py);
    // A wait that can end by itself does not stop for the player's next scripted event.
    bool endsAlone = o.timeoutMs >= 0 || (textWait && (e.read.autoMode || autoClick));
    if (!endsAlone) e.platform.awaitPlayer(AwaitKind::Button);

    uint32_t counted = 0, last = w.start;
    bool savedAll = false;
    while (result == noResult) {
        uint32_t now = e.platform.nowMs();
        // With getSkipOff, a change of skip mode gives -60 and a change of auto mode gives -61.
        if (o.getSkipOff && e.read.skipMode != skipAtStart) { result = -60; break; }
        if (o.getSkipOff && e.read.autoMode != autoAtStart) { result = -61; break; }
        if (textWait && kind == WaitKind::Textbtnwait) {
            if ((e.read.skipMode && !autoClick) || skipKeyHeld(e)) { result = 0; break; }
            if (autoClick && now - w.start >= static_cast<uint32_t>(in.autoClickMs)) { result = 0; break; }
            if (e.read.autoMode && autoModeDue(e, w.start, now)) {
                result = 0;
                break;
            }
        }
        if (interrupted(e)) { result = 0; break; }
        // With timeoutWhileVoiceSilent, time counts only while the voice channel is silent.
        if (!o.timeoutWhileVoiceSilent || voiceSilent(e)) counted += now - last;
        last = now;
        if (o.timeoutMs >= 0 && counted > static_cast<uint32_t>(o.timeoutMs)) {
            // The recorded wait is the timeout itself, not the measured time.
            t.lastWaitMs = o.timeoutMs;
            // The timeout gives -5 when the wheel is in use and -2 otherwise.
            return in.useWheel ? -5 : -2;
        }
        Event ev;
        if (e.platform.pollEvent(ev)) {
            windowProc(e, ev);
            result = handleEvent(w, ev);
            if (result == noResult && playerEvent(ev) && !endsAlone && !interrupted(e))
                e.platform.awaitPlayer(AwaitKind::Button);
        } else {
            idle(e, buttonWaitDue(w, counted, autoClick));
        }
        // savedAll carries over between passes through the loop.
        saveDuringLongWait(e, w.start, e.platform.nowMs(), savedAll);
        animationTick(e);
    }
    t.lastWaitMs = static_cast<int32_t>(e.platform.nowMs() - w.start);
    return result;
}

void waitCommand(Engine& e, WaitKind kind, const char* message) {
    int32_t v = readNumberVariable(e, message);
    int32_t r = buttonWait(e, kind);
    storeClamped(e, v, r);
    // Only Btnwait with a positive result empties the table, its picture and its name; btnwait2
    // keeps them.
    if (kind == WaitKind::Btnwait && r > 0) {
        e.buttons.buttons.clear();
        e.buttons.image.reset();
        e.buttons.imageName.clear();
    }
}

void cmdBtnwait(Engine& e) { waitCommand(e, WaitKind::Btnwait, "btnwaitの第一引数は数字変数です。"); }
void cmdBtnwait2(Engine& e) { waitCommand(e, WaitKind::Btnwait2, "btnwaitの第一引数は数字変数です。"); }
void cmdTextbtnwait(Engine& e) { waitCommand(e, WaitKind::Textbtnwait, "textbtnwaitの第一引数は数字変数です。"); }
void cmdSelectbtnwait(Engine& e) { waitCommand(e, WaitKind::Selectbtnwait, "textbtnwaitの第一引数は数字変数です。"); }

void cmdTbtnwait(Engine& e) {
    int32_t v = readNumberVariable(e, "tbtnwaitの第一引数は数字変数です。");
    // The wait stores 0 at once and empties the text buttons along with their actions.
    storeClamped(e, v, 0);
    e.text.buttons.records.clear();
    e.text.buttons.count = 0;
    e.buttons.textButtonActions.clear();
}

void cmdErasetextbtn(Engine& e) {
    int32_t i = e.buttons.lastTextButton;
    // The text button last clicked is drawn unlit again, and an index out of range does nothing.
    if (i >= 0 && static_cast<size_t>(i) < e.text.buttons.records.size()) drawTextButton(e, i, false);
}

}  // namespace

void registerButtonWaitCommands(CommandTable& t) {
    t.add("btnwait", cmdBtnwait);
    t.add("btnwait2", cmdBtnwait2);
    t.add("textbtnwait", cmdTextbtnwait);
    t.add("selectbtnwait", cmdSelectbtnwait);
    t.add("tbtnwait", cmdTbtnwait);
    t.add("erasetextbtn", cmdErasetextbtn);
}
