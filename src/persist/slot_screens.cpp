// The slot screens of saving and loading and the yes/no confirmation, drawn in the menu style over
// the darkened screen.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include "core/sjis.h"
#include "engine/engine.h"
#include "persist/persist.h"
#include "persist/system_menu.h"
#include "sound/sound.h"
#include "window/window.h"

namespace {

std::string slotFileName(const Engine& e, int slot) { return saveFolderName(e, "save" + std::to_string(slot) + ".dat"); }

std::optional<std::tm> slotTime(Engine& e, int slot) {
    UniqueFd fd;
    struct stat st {};
    if (e.saveFiles.open(slotFileName(e, slot), fd) != FileStatus::ok || fstat(fd.get(), &st) != 0) return std::nullopt;
    std::tm tm{};
    time_t t = st.st_mtime;
    if (!localtime_r(&t, &tm)) return std::nullopt;
    return tm;
}

// ASCII digits and spaces become their full-width forms.
std::string fullWidth(const std::string& ascii) {
    // Each full-width digit takes two bytes, so digit d is the two bytes at 2d; "07" becomes "０７".
    // Other bytes pass through unchanged.
    static const std::string digits = sj("０１２３４５６７８９");
    std::string out;
    for (char c : ascii) {
        if (c >= '0' && c <= '9') out.append(digits, static_cast<size_t>(c - '0') * 2, 2);
        else if (c == ' ') out += sj("　");
        else out += c;
    }
    return out;
}

std::string slotNumber(int slot, int slots) {
    // With more than nine slots, slots 1 to 9 get a full-width space in front, so they line up
    // with the two-digit numbers.
    return (slots > 9 && slot < 10 ? sj("　") : std::string()) + fullWidth(std::to_string(slot));
}

const std::string& caption(const Engine& e, int i) {
    // Index 0 is the save screen's title, 1 the load screen's title, 2 the prefix of each slot
    // line and of the slot name handed back.
    static const std::string defaults[3] = {sj("＜セーブ＞"), sj("＜ロード＞"), sj("しおり")};
    const std::string& set = e.saves.slotCaptions[i];
    return set.empty() ? defaults[i] : set;
}

// The width is half a pitch per byte, so a two-byte full-width character takes one pitchX; for
// example, six bytes at pitchX 24 give 72.
int textWidth(const CharacterGrid& g, const std::string& s) { return static_cast<int>(s.size()) * g.pitchX / 2; }

// This file uses sound 0 to open the confirmation, 1 to cancel, 2 when a line is lit, 3 when a
// slot is picked, 4 when a pick is refused, 5 for yes and 6 for no.
void play(Engine& e, int sound) { playInterfaceSound(e, e.choices.style.menuSounds[sound]); }

// Up and Down (or Left and Right) move the pointer at most every 125 ms while held.
struct KeyRepeat {
    uint32_t last = 0;
    bool moved = false;
    // The first press always moves. A key release clears moved, so separate taps are never held
    // back, and the unsigned difference survives the millisecond counter wrapping.
    bool allowed(Engine& e) {
        uint32_t now = e.platform.nowMs();
        if (moved && now - last < 125) return false;
        moved = true;
        last = now;
        return true;
    }
};

// The player's turn in a menu wait is over once a button, key or wheel comes back up.
// A pointer move leaves the wait wanting the player still.
bool turnOver(const Event& ev) {
    // Once the player's turn is over, the menu loop asks the platform to await the player again.
    return ev.type == EventType::MouseUp || ev.type == EventType::KeyUp || ev.type == EventType::Wheel ||
           ev.type == EventType::MouseMove;
}

// The slot count is clamped to 1 through 20, so a savenumber of 0 shows one slot and 50 shows
// twenty.
int clampedCount(const Engine& e) { return std::clamp(e.saves.slotCount, 1, 20); }

}  // namespace

bool slotExists(Engine& e, int slot) { return e.saveFiles.exists(slotFileName(e, slot)); }

std::string slotLine(Engine& e, int slot, int slots) {
    std::string line = caption(e, 2) + slotNumber(slot, slots) + sj("　");
    std::optional<std::tm> tm = slotTime(e, slot);
    // Both the dashes and the full-width date below are twelve characters wide, so every line has
    // the same width.
    if (!tm) return line + sj("－－－－－－－－－－－－");
    static const std::string month = sj("月"), day = sj("日"), hour = sj("時"), minute = sj("分");
    char when[64];
    // The space padding from %2d becomes full-width too; for example, 3 January at 9:05 gives " 1月
    // 3日 9時05分" before fullWidth.
    std::snprintf(when, sizeof when, "%2d%s%2d%s%2d%s%02d%s", tm->tm_mon + 1, month.c_str(), tm->tm_mday, day.c_str(),
                  tm->tm_hour, hour.c_str(), tm->tm_min, minute.c_str());
    return line + fullWidth(when);
}

// ---- The slot screen -----------------------------------------------------------------------

namespace {

// This holds the state of one slot screen; current is -1 while no line is lit, and lines and
// exists hold one entry per slot, in slot order from 1.
struct SlotRun {
    Engine& e;
    const Surface& backdrop;
    CharacterGrid g;
    bool saving;
    int slots = 9;
    std::vector<std::string> lines;
    std::vector<bool> exists;
    int left = 0, top = 0, width = 0;
    int current = -1;  // 0-based line under the pointer
};

int32_t lineColour(const SlotRun& r, int i, bool lit) {
    const ChoiceStyle& s = r.e.choices.style;
    if (lit) return s.menuOnColour;
    // A lit line takes the on colour; an unlit one takes the off colour when its file exists and
    // the grey colour when it is empty.
    return r.exists[size_t(i)] ? s.menuOffColour : s.menuGreyColour;
}

void drawLine(SlotRun& r, int i, bool lit) {
    drawMenuString(r.e, r.backdrop, r.g, r.lines[size_t(i)], r.left, r.top + i * r.g.pitchY, lineColour(r, i, lit));
}

int lineAt(const SlotRun& r, int x, int y) {
    // Points left of, right of or above the lines, and below the last line, hit nothing; the max
    // guards against a pitch of 0.
    if (x < r.left || x >= r.left + r.width || y < r.top) return -1;
    int i = (y - r.top) / std::max(r.g.pitchY, 1);
    return i < r.slots ? i : -1;
}

void light(SlotRun& r, int i) {
    // Lines are redrawn only on a change of line, so pointer moves within one line neither redraw
    // nor replay sound 2.
    if (i == r.current) return;
    if (r.current >= 0) drawLine(r, r.current, false);
    r.current = i;
    if (i >= 0) {
        play(r.e, 2);
        drawLine(r, i, true);
    }
}

void moveTo(SlotRun& r, int i) {
    // The pointer goes to one pixel inside the line's left edge, halfway down it, and the stored
    // mouse position follows, so the next lineAt agrees with the lit line.
    int x = r.left + 1, y = r.top + i * r.g.pitchY + r.g.pitchY / 2;
    r.e.platform.warpPointer(x, y);
    r.e.input.mouseX = x;
    r.e.input.mouseY = y;
    light(r, i);
}

void drawSlotScreen(SlotRun& r) {
    Engine& e = r.e;
    int w = e.screen.screenWidth, h = e.screen.screenHeight;
    showBackdrop(e, r.backdrop);
    const std::string& title = caption(e, r.saving ? 0 : 1);
    // The title stands two pitches above the first line; for example, with 9 slots, pitchY 24 and
    // height 480, the title is at y 120 and the first line at y 168.
    drawMenuString(e, r.backdrop, r.g, title, w / 2 - textWidth(r.g, title) / 2, h / 2 - (r.slots / 2 + 1) * r.g.pitchY,
                   e.choices.style.menuOffColour);
    for (int i = 0; i < r.slots; ++i) drawLine(r, i, false);
}

// A slot was picked: any slot to save into, only an existing one to load from.
bool pick(SlotRun& r, int i) {
    // With nothing lit (-1) a click or Return does nothing; loading from an empty slot is refused
    // with sound 4 and the screen stays open.
    if (i < 0) return false;
    if (!r.saving && !r.exists[size_t(i)]) {
        play(r.e, 4);
        return false;
    }
    play(r.e, 3);
    return true;
}

}  // namespace

// Returns the chosen 1-based slot and sets slotName to the caption prefix plus the unpadded
// full-width number, or returns -1 when the player cancels or the wait is handed back.
int slotScreen(Engine& e, const Surface& backdrop, bool saving, std::string& slotName) {
    SlotRun r{e, backdrop, menuGrid(e), saving};
    r.slots = clampedCount(e);
    for (int i = 1; i <= r.slots; ++i) {
        r.lines.push_back(slotLine(e, i, r.slots));
        r.exists.push_back(slotExists(e, i));
    }
    int w = e.screen.screenWidth, h = e.screen.screenHeight;
    // Every line has the same byte length, so the first line's width serves as the hit width of
    // all of them.
    r.width = textWidth(r.g, r.lines[0]);
    r.left = w / 2 - r.width / 2;
    r.top = h / 2 - (r.slots / 2 - 1) * r.g.pitchY;
    drawSlotScreen(r);

    InputState& in = e.input;
    // Clicks pending from the one that opened the screen are dropped, so they cannot pick a slot.
    e.platform.dropPendingClicks();
    in.leftClicked = in.rightClicked = false;
    int px = in.mouseX, py = in.mouseY;
    e.platform.pointer(px, py);
    // The line already under the pointer is lit at once, before any move.
    light(r, lineAt(r, px, py));
    KeyRepeat keys;
    e.platform.awaitPlayer(AwaitKind::SystemMenu);
    int chosen = -1;
    for (;;) {
        if (waitHandedBack(e.exec)) break;
        Event ev;
        if (!e.platform.pollEvent(ev)) {
            idle(e);
            continue;
        }
        windowProc(e, ev);
        if (ev.type == EventType::MouseMove) light(r, lineAt(r, ev.x, ev.y));
        if (ev.type == EventType::KeyUp) keys.moved = false;
        if (ev.type == EventType::KeyDown && (ev.key == KeyUp || ev.key == KeyDown) && keys.allowed(e)) {
            int step = ev.key == KeyUp ? -1 : 1;
            // With nothing lit, Down goes to the first slot and Up to the last; otherwise the
            // pointer wraps, so with 9 slots Up from 0 gives (0 - 1 + 9) % 9 = 8.
            moveTo(r, r.current < 0 ? (step > 0 ? 0 : r.slots - 1) : (r.current + step + r.slots) % r.slots);
        }
        bool enter = ev.type == EventType::KeyDown && ev.key == KeyReturn;
        if (in.leftClicked || enter) {
            in.leftClicked = false;
            if (pick(r, r.current)) {
                chosen = r.current;
                break;
            }
        }
        // Escape acts on release, while Return acts on press.
        bool esc = ev.type == EventType::KeyUp && ev.key == KeyEscape;
        if (in.rightClicked || esc) {
            in.rightClicked = false;
            play(e, 1);
            break;
        }
        if (turnOver(ev) && !waitHandedBack(e.exec)) e.platform.awaitPlayer(AwaitKind::SystemMenu);
    }
    // The flags are cleared so that the caller never sees the click that closed the screen.
    in.leftClicked = in.rightClicked = false;
    if (chosen < 0) return -1;
    slotName = caption(e, 2) + fullWidth(std::to_string(chosen + 1));
    return chosen + 1;
}

// ---- The confirmation ----------------------------------------------------------------------

namespace {

// Both answers share y; x holds the left edge of yes and of no.
struct ConfirmRun {
    Engine& e;
    const Surface& backdrop;
    CharacterGrid g;
    int x[2] = {}, y = 0;  // yes, no
    int current = -1;
};

const std::string& answerText(int i) {
    // "はい" is padded to three full-width characters, like "いいえ", because answerAt takes each
    // answer as three pitches wide.
    static const std::string texts[2] = {sj("はい　"), sj("いいえ")};
    return texts[i];
}

void drawAnswer(ConfirmRun& r, int i, bool lit) {
    const ChoiceStyle& s = r.e.choices.style;
    drawMenuString(r.e, r.backdrop, r.g, answerText(i), r.x[i], r.y, lit ? s.menuOnColour : s.menuOffColour);
}

int answerAt(const ConfirmRun& r, int x, int y) {
    // Only the answer's own line counts, and only within its three character widths.
    if (y < r.y || y >= r.y + r.g.pitchY) return -1;
    for (int i = 0; i < 2; ++i)
        if (x >= r.x[i] && x < r.x[i] + 3 * r.g.pitchX) return i;
    return -1;
}

void lightAnswer(ConfirmRun& r, int i) {
    if (i == r.current) return;
    if (r.current >= 0) drawAnswer(r, r.current, false);
    r.current = i;
    if (i >= 0) {
        play(r.e, 2);
        drawAnswer(r, i, true);
    }
}

void moveToAnswer(ConfirmRun& r, int i) {
    int x = r.x[i] + 1, y = r.y + r.g.pitchY / 2;
    r.e.platform.warpPointer(x, y);
    r.e.input.mouseX = x;
    r.e.input.mouseY = y;
    lightAnswer(r, i);
}

int answered(ConfirmRun& r, int i) {
    play(r.e, i == 0 ? 5 : 6);
    // Returns 1 for yes and 0 for no; confirm returns -1 when the player cancels.
    return i == 0 ? 1 : 0;
}

}  // namespace

int confirm(Engine& e, const Surface& backdrop, const std::string& question) {
    // Skip mode is turned off, so a question shown during skipping waits for the player.
    e.read.skipMode = false;
    ConfirmRun r{e, backdrop, menuGrid(e)};
    int w = e.screen.screenWidth, h = e.screen.screenHeight;
    play(e, 0);
    showBackdrop(e, backdrop);
    const TextStyle& ts = e.text.style;
    // The question is drawn in the message text's colour, packed as 0xRRGGBB from the style's
    // three components.
    int32_t textColour = (ts.red & 255) << 16 | (ts.green & 255) << 8 | (ts.blue & 255);
    drawMenuString(e, backdrop, r.g, question, w / 2 - textWidth(r.g, question) / 2, h / 2 - r.g.pitchY, textColour);
    // For a width of 640 and pitchX 24, yes spans x 224 to 296 and no spans x 368 to 440.
    r.x[0] = w / 2 - 4 * r.g.pitchX;
    r.x[1] = w / 2 + 2 * r.g.pitchX;
    r.y = h / 2 + r.g.pitchY;
    for (int i = 0; i < 2; ++i) drawAnswer(r, i, false);

    InputState& in = e.input;
    e.platform.dropPendingClicks();
    in.leftClicked = in.rightClicked = false;
    int px = in.mouseX, py = in.mouseY;
    e.platform.pointer(px, py);
    lightAnswer(r, answerAt(r, px, py));
    KeyRepeat keys;
    e.platform.awaitPlayer(AwaitKind::Confirm);
    int result = -1;
    for (;;) {
        if (waitHandedBack(e.exec)) break;
        BoxAnswer scripted;
        if (e.platform.scriptedAnswer(scripted)) {
            // A scripted answer other than yes or no counts as cancel, with sound 1.
            if (scripted == BoxAnswer::Yes || scripted == BoxAnswer::No) {
                result = answered(r, scripted == BoxAnswer::Yes ? 0 : 1);
                break;
            }
            play(e, 1);
            break;
        }
        Event ev;
        if (!e.platform.pollEvent(ev)) {
            idle(e);
            continue;
        }
        windowProc(e, ev);
        if (ev.type == EventType::MouseMove) lightAnswer(r, answerAt(r, ev.x, ev.y));
        if (ev.type == EventType::KeyUp) keys.moved = false;
        if (ev.type == EventType::KeyDown && keys.allowed(e)) {
            // Left or Up goes to yes, and Right or Down goes to no, whatever is lit.
            if (ev.key == KeyLeft || ev.key == KeyUp) moveToAnswer(r, 0);
            if (ev.key == KeyRight || ev.key == KeyDown) moveToAnswer(r, 1);
        }
        bool enter = ev.type == EventType::KeyDown && ev.key == KeyReturn;
        if ((in.leftClicked || enter) && r.current >= 0) {
            in.leftClicked = false;
            result = answered(r, r.current);
            break;
        }
        // A click with no answer lit is dropped, so it cannot answer later once the pointer
        // reaches an answer.
        in.leftClicked = false;
        bool esc = ev.type == EventType::KeyUp && ev.key == KeyEscape;
        if (in.rightClicked || esc) {
            in.rightClicked = false;
            play(e, 1);
            break;
        }
        if (turnOver(ev) && !waitHandedBack(e.exec)) e.platform.awaitPlayer(AwaitKind::Confirm);
    }
    in.leftClicked = in.rightClicked = false;
    return result;
}
