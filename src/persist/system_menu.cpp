// The system actions a right click or `systemcall` runs: the right-click menu of `rmenu`, the
// script's right-click subroutine, the backlog, saving and loading through the slot screens, window
// erase, skip, reset and end; and the commands that set them up.
#include "persist/system_menu.h"

#include <algorithm>

#include "core/sjis.h"
#include "engine/engine.h"
#include "graphics/graphics.h"
#include "persist/persist.h"
#include "script/dispatch.h"
#include "script/executor.h"
#include "script/labels.h"
#include "script/reader.h"
#include "text/hooks.h"
#include "text/text.h"
#include "sound/sound.h"
#include "window/window.h"

// ---- The screen behind the menus -------------------------------------------------------------

MenuScene keepScreen(Engine& e) {
    // The screen surfaces are made ready before the composed screen is copied; the backdrop starts
    // empty, so menuBackdrop builds it on first use.
    ensureScreenSurfaces(e);
    return MenuScene{composedScreen(e), e.screen.displaySurface, Surface{}};
}

namespace {

// Right and bottom are the last pixel: a 640×480 screen gives {0, 0, 639, 479}.
Rect wholeScreen(const Engine& e) { return Rect{0, 0, e.screen.screenWidth - 1, e.screen.screenHeight - 1}; }

}  // namespace

void showBackdrop(Engine& e, const Surface& backdrop) {
    e.screen.displaySurface = backdrop;
    presentToWindow(e, e.screen.displaySurface, wholeScreen(e));
}

const Surface& menuBackdrop(Engine& e, MenuScene& m) {
    if (!m.backdrop.loaded()) {
        // The scene without the message window, each channel multiplied by the menu colour / 255.
        TextWindow& w = e.text.window;
        // Composition is switched off only while the screen is recomposed, so the picture comes
        // out without the message window; the flag is then set back.
        bool composed = w.composed;
        w.composed = false;
        recomposeArea(e, wholeScreen(e));
        w.composed = composed;
        m.backdrop = composedScreen(e);
        // The window-less picture becomes the backdrop, and the kept scene goes back into the
        // composed screen, so that buffer is as the action found it.
        composedScreen(e) = m.scene;
        int32_t c = e.saves.menu.style.darken;
        // The colour packs blue in the low byte; 0x808080 gives 128 for each channel, so a channel
        // of 200 becomes 200 * 128 / 255 = 100.
        const uint8_t factor[3] = {uint8_t(c & 255), uint8_t((c >> 8) & 255), uint8_t((c >> 16) & 255)};  // B, G, R
        for (int y = 0; y < m.backdrop.height; ++y) {
            uint8_t* p = m.backdrop.row(y);
            for (int x = 0; x < m.backdrop.width; ++x, p += 3)
                for (int ch = 0; ch < 3; ++ch) p[ch] = uint8_t(p[ch] * factor[ch] / 255);
        }
    }
    // It is shown on every call, even when already made, so each slot screen or confirmation
    // starts over a bare backdrop.
    showBackdrop(e, m.backdrop);
    return m.backdrop;
}

void restoreScreen(Engine& e, const MenuScene& m) {
    composedScreen(e) = m.scene;
    e.screen.displaySurface = m.display;
    presentToWindow(e, e.screen.displaySurface, wholeScreen(e));
}

CharacterGrid menuGrid(const Engine& e) {
    const MenuStyle& m = e.saves.menu.style;
    CharacterGrid g;
    g.originX = g.originY = 0;
    g.glyphW = m.glyphW;
    g.glyphH = m.glyphH;
    // A pitch below 1 is raised to 1, so successive cells still step forward.
    g.pitchX = std::max(m.pitchX(), 1);
    g.pitchY = std::max(m.pitchY(), 1);
    g.columns = g.lines = 1 << 16;
    g.right = e.screen.screenWidth - 1;
    g.bold = m.bold;
    g.shadow = m.shadow;
    return g;
}

// ---- The actions -----------------------------------------------------------------------------

namespace {

// The order fixes the numbers rmenu items and systemcall carry: Lookback is 0 and End is 10;
// systemAction takes -1 for the right click instead.
enum Code { Lookback, WindowErase, Load, Save, Reset, Skip, SaveDialog, LoadDialog, Lookback2, ResetDialog, End };

// What an action leaves behind: the menu goes on (a declined confirmation, a slot screen left), the
// game goes on where it was, or the game's state changed (reset, load, end) and nothing is put back.
enum class Outcome { Back, Resume, Changed };

void enterRightClickSubroutine(Engine& e) {
    CallStack& st = e.stack;
    // The depth is checked against the capacity before the return position is pushed.
    if (st.depth >= CallStack::capacity) fatalScriptError(e, "スタックエラー", "rgosub処理のせいでスタックが溢れました。");
    ExecState& x = e.exec;
    // When a wait was inserted mid-text and the rest of that text has a position, the return goes
    // there and the wait is remembered so it can be redone; otherwise the return goes to
    // repeatPos.
    if (x.insertedWait && x.insertedWaitRest >= 0) {
        st.entries[st.depth++] = x.insertedWaitRest;
        x.resumeTextAt = x.insertedWaitRest;
        x.resumeWait = x.insertedWait;
    } else {
        st.entries[st.depth++] = x.repeatPos;
    }
    x.insertedWait = 0;
    x.rgosubEntered = true;
    jumpToLabel(e, e.exec.rgosub.label);
}

// Hides the window and its chip sprites until a click, a right click, Space or Esc.
void eraseWindow(Engine& e) {
    TextWindow& w = e.text.window;
    // Kept so both flags are as before when the window is redisplayed.
    bool shown = w.shown, composed = w.composed;
    setChipSpritesVisible(e, false);
    takeWindowAway(e, true);
    InputState& in = e.input;
    // Pending clicks and flags are dropped first, so the click that chose the action does not end
    // the erase at once.
    e.platform.dropPendingClicks();
    in.leftClicked = in.rightClicked = false;
    e.platform.awaitPlayer(AwaitKind::Click);
    bool keyDown = false;
    for (;;) {
        if (waitHandedBack(e.exec)) break;
        Event ev;
        if (!e.platform.pollEvent(ev)) {
            idle(e);
            animationTick(e);
            continue;
        }
        windowProc(e, ev);
        bool key = ev.key == KeySpace || ev.key == KeyEscape;
        // Only a press seen here counts, so a key already held when the erase began ends nothing
        // on its release.
        if (ev.type == EventType::KeyDown && key) keyDown = true;
        if (ev.type == EventType::KeyUp && key && keyDown) break;  // after the key's release
        if (in.leftClicked || in.rightClicked) break;
        animationTick(e);
    }
    // Dropped again so the click that ended the erase reaches neither the menu nor the script.
    e.platform.dropPendingClicks();
    in.leftClicked = in.rightClicked = false;
    setChipSpritesVisible(e, true);
    w.shown = shown;
    w.composed = composed;
    redisplayWindow(e, 2, true);
}

// The save or load slot screen, then its confirmation; declining goes back to the slot screen.
Outcome throughSlots(Engine& e, MenuScene& m, bool saving) {
    for (;;) {
        std::string name;
        // menuBackdrop on each round wipes whatever the previous screen drew.
        int slot = slotScreen(e, menuBackdrop(e, m), saving, name);
        if (slot < 0 || waitHandedBack(e.exec)) return Outcome::Back;
        const char* question = saving ? "にセーブします。よろしいですか？" : "をロードします。よろしいですか？";
        int answer = confirm(e, menuBackdrop(e, m), name + sj(question));
        // Yes to saving goes on with the game, and yes to loading marks gameLoaded so the wait
        // hands back; no (0) returns to the slot screen, while cancel (-1) or a hand-back goes
        // back to the menu.
        if (answer == 1 && saving) {
            saveGame(e, slot);
            return Outcome::Resume;
        }
        if (answer == 1) {
            loadGame(e, slot);
            e.exec.gameLoaded = true;
            return Outcome::Changed;
        }
        if (answer < 0 || waitHandedBack(e.exec)) return Outcome::Back;
    }
}

Outcome confirmThen(Engine& e, MenuScene& m, const char* question, bool& request) {
    // No and cancel both return Back; yes sets the caller's flag (waitResetRequested for Reset)
    // and reports Changed.
    if (confirm(e, menuBackdrop(e, m), sj(question)) != 1) return Outcome::Back;
    request = true;
    return Outcome::Changed;
}

// The dialog of the save and load menus: the slots in a list; OK saves or loads the chosen one.
Outcome slotDialog(Engine& e, bool saving) {
    // slotCount 0 lists one slot and 35 lists 20; the list index is 0-based and slots are 1-based,
    // so index 2 is slot 3.
    int slots = std::clamp(e.saves.slotCount, 1, 20);
    std::vector<std::string> lines;
    for (int i = 1; i <= slots; ++i) lines.push_back(slotLine(e, i, slots));
    int selected = 0;
    const char* caption = saving ? "セーブメニュー" : "ロードメニュー";
    // A dismissed dialog or an index out of range leaves the game as it was.
    if (!e.platform.slotDialog(sj(caption), sj(saving ? "セーブ" : "ロード"), lines, selected)) return Outcome::Resume;
    if (selected < 0 || selected >= slots) return Outcome::Resume;
    if (saving) {
        saveGame(e, selected + 1);
        return Outcome::Resume;
    }
    // Choosing an empty slot to load plays the fifth interface sound of the choice style and does
    // nothing else.
    if (!slotExists(e, selected + 1)) {
        playInterfaceSound(e, e.choices.style.menuSounds[4]);
        return Outcome::Resume;
    }
    loadGame(e, selected + 1);
    e.exec.gameLoaded = true;
    return Outcome::Changed;
}

// The page is cleared and the window leaves the picture.
void clearAndTakeWindowOut(Engine& e) {
    newPage(e);
    takeWindowAway(e, false);
}

Outcome runAction(Engine& e, int code, MenuScene& m) {
    // Actions that leave the menu restore the kept screen before acting; Load, Save, Reset and End
    // draw over the backdrop and leave the restore to their caller.
    switch (code) {
    case Lookback: restoreScreen(e, m); openBacklogViewer(e); return Outcome::Resume;
    case WindowErase: restoreScreen(e, m); eraseWindow(e); return Outcome::Resume;
    case Load: return throughSlots(e, m, false);
    case Save: return throughSlots(e, m, true);
    case Reset: return confirmThen(e, m, "リセットします。よろしいですか？", e.exec.waitResetRequested);
    case Skip: restoreScreen(e, m); menuCommand(e, MenuSkip); return Outcome::Resume;
    case SaveDialog: case LoadDialog: restoreScreen(e, m); return slotDialog(e, code == SaveDialog);
    case Lookback2: restoreScreen(e, m); clearAndTakeWindowOut(e); return Outcome::Changed;
    // This reset asks through the platform's message box, not the drawn confirmation; any answer
    // but Yes goes back to the menu.
    case ResetDialog:
        if (showMessage(e, sj("タイトルに戻る"), sj("タイトルに戻ります。よろしいですか？"), BoxButtons::YesNo,
                        BoxIcon::Question) != BoxAnswer::Yes)
            return Outcome::Back;
        e.exec.waitResetRequested = true;
        return Outcome::Changed;
    case End: {
        bool end = false;
        Outcome o = confirmThen(e, m, "終了します。よろしいですか？", end);
        if (end) {
            e.exec.closing = e.exec.quitRequested = true;
            // An exit reason set earlier is kept.
            if (e.exec.exitReason.empty()) e.exec.exitReason = "quit";
        }
        return o;
    }
    default: return Outcome::Resume;
    }
}

// The menu of rmenu, centred, until an entry's action ends it or the player leaves it.
void runMenu(Engine& e) {
    const std::vector<SystemMenuItem>& items = e.saves.menu.items;
    // With no items, as before any rmenu, a right click shows nothing.
    if (items.empty()) return;
    std::vector<std::string> texts;
    size_t longest = 0;
    for (const SystemMenuItem& i : items) {
        texts.push_back(i.text);
        longest = std::max(longest, i.text.size());
    }
    MenuScene m = keepScreen(e);
    CharacterGrid g = menuGrid(e);
    int n = static_cast<int>(items.size());
    // With a 640×480 screen, a 12-byte longest text, pitchX 24, 5 items and pitchY 26: x = 320 -
    // 12 * 24 / 4 = 248, and y = 240 - 2 * 26 = 188.
    int x = e.screen.screenWidth / 2 - static_cast<int>(longest) * g.pitchX / 4;
    int y = e.screen.screenHeight / 2 - (n / 2) * g.pitchY;
    for (;;) {
        int chosen = runMenuChoiceLoop(e, texts, g, x, y, menuBackdrop(e, m));
        if (chosen < 0) {
            if (!waitHandedBack(e.exec)) restoreScreen(e, m);
            return;
        }
        Outcome o = runAction(e, items[size_t(chosen)].code, m);
        // Back without a hand-back shows the menu again over the same backdrop; Back with a
        // hand-back, and Resume without one, restore the screen; Changed (load, reset, end) leaves
        // it. So a confirmed save restores the screen and a load does not.
        if (o == Outcome::Back && !waitHandedBack(e.exec)) continue;
        if (o == Outcome::Back || (o == Outcome::Resume && !waitHandedBack(e.exec))) restoreScreen(e, m);
        return;
    }
}

// An action asked for by code (systemcall): the slot screens and confirmations draw over the
// darkened screen, which goes again afterwards unless the action changed the game.
void runExplicit(Engine& e, int code) {
    MenuScene m = keepScreen(e);
    Outcome o = runAction(e, code, m);
    // Only these four draw over the backdrop here; the other actions restore the kept screen
    // before acting.
    bool drewOver = code == Load || code == Save || code == Reset || code == End;
    if (drewOver && o != Outcome::Changed && !waitHandedBack(e.exec)) restoreScreen(e, m);
}

// Sets the flag for the guard's lifetime and clears it on every way out of the scope, an exception
// included.
struct RunningGuard {
    bool& flag;
    explicit RunningGuard(bool& f) : flag(f) { flag = true; }
    ~RunningGuard() { flag = false; }
};

}  // namespace

bool systemAction(Engine& e, int code) {
    SystemMenu& menu = e.saves.menu;
    InputState& in = e.input;
    // A call made while an action runs does nothing and only reports whether the wait must hand
    // back.
    if (menu.running) return waitHandedBack(e.exec);
    // After roff (mode -2) or rmode 0 the right click is ignored, but explicit codes still run.
    if (code == -1 && (in.rightClickMode == -2 || in.rightClickEnabled == 0)) return false;
    RunningGuard guard(menu.running);
    // Mode 2 enters the script's subroutine, -1 opens the backlog, and any other mode, such as
    // rmenu's 1, shows the menu.
    if (code >= 0) runExplicit(e, code);
    else if (in.rightClickMode == 2) enterRightClickSubroutine(e);
    else if (in.rightClickMode == -1) openBacklogViewer(e);
    else runMenu(e);
    return waitHandedBack(e.exec);
}

// ---- Commands --------------------------------------------------------------------------------

namespace {

// A keyword argument: a bare word or a string.
std::string readKeyword(Engine& e) {
    skipBlanks(e);
    // A quoted or `$` argument keeps its case; a bare word is lower-cased in ASCII only, so LOAD
    // matches load.
    if (peek(e) == '"' || peek(e) == '$') return readStringArgument(e);
    std::string word = readToken(e);
    for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return word;
}

struct Keyword {
    const char* word;
    int code;
};

// rmenu accepts lookback2 and end, and systemcall accepts savedlg and loaddlg in their place; any
// other word maps to -1.
constexpr Keyword menuKeywords[] = {{"lookback", Lookback}, {"windowerase", WindowErase}, {"load", Load},
                                    {"save", Save},         {"reset", Reset},             {"skip", Skip},
                                    {"lookback2", Lookback2}, {"resetdlg", ResetDialog},  {"end", End}};
constexpr Keyword callKeywords[] = {{"lookback", Lookback}, {"windowerase", WindowErase}, {"load", Load},
                                    {"save", Save},         {"reset", Reset},             {"skip", Skip},
                                    {"savedlg", SaveDialog}, {"loaddlg", LoadDialog},     {"resetdlg", ResetDialog}};

template <size_t N>
int codeOf(const Keyword (&table)[N], const std::string& word) {
    for (const Keyword& k : table)
        if (word == k.word) return k.code;
    return -1;
}

void cmdRmenu(Engine& e) {
    std::vector<SystemMenuItem> items;
    // Each item may start on a new line; the stored list is replaced only once every item has
    // parsed.
    do {
        skipBlanksAndLines(e);
        SystemMenuItem item;
        item.text = readStringArgument(e);
        expectComma(e);
        skipBlanksAndLines(e);
        item.code = codeOf(menuKeywords, readKeyword(e));
        if (item.code < 0) fatalScriptError(e, "エラー", "rmenu命令へのパラメータが間違っています。");
        items.push_back(std::move(item));
        // The size is checked after the push, so only an item beyond the capacity is refused.
        if (items.size() > SystemMenu::capacity)
            fatalScriptError(e, "エラー", "rmenuの項目が多すぎます。項目は50個までです。");
    } while (acceptComma(e));
    e.saves.menu.items = std::move(items);
    // Mode 1 makes the right click open this menu, even after an earlier roff.
    e.input.rightClickMode = 1;
}

void cmdRoff(Engine& e) { e.input.rightClickMode = -2; }
// Any nonzero value enables the right click, so rmode 5 sets 1.
void cmdRmode(Engine& e) { e.input.rightClickEnabled = readNumericArgument(e) != 0 ? 1 : 0; }

void cmdSystemcall(Engine& e) {
    std::string word = readKeyword(e);
    e.platform.dropPendingClicks();
    // rmenu goes through the right-click path, so roff or rmode 0 stops it too.
    if (word == "rmenu") systemAction(e, -1);
    else if (word == "automode") menuCommand(e, MenuAuto);
    else {
        int code = codeOf(callKeywords, word);
        if (code < 0) fatalScriptError(e, "エラー", "systemcall命令へのパラメータが間違っています。");
        systemAction(e, code);
    }
    // Click flags are cleared so the click that closed a screen is not seen by the script; a
    // requested reset runs here, and gameLoaded holds only during the action.
    e.input.leftClicked = e.input.rightClicked = false;
    if (e.exec.waitResetRequested) resetGame(e);
    e.exec.gameLoaded = false;
}

void cmdMenusetwindow(Engine& e) {
    MenuStyle& m = e.saves.menu.style;
    int32_t v[6];
    for (int i = 0; i < 6; ++i) {
        if (i) expectComma(e);
        v[i] = readNumericArgument(e);
    }
    // A glyph must be at least a pixel and is bounded by what a screen can hold.
    m.glyphW = std::clamp(v[0], 1, 800);
    m.glyphH = std::clamp(v[1], 1, 600);
    // The lower bound keeps glyph plus spacing at 1 or more: glyphW 20 with spacing -30 becomes
    // -19.
    m.spacingX = std::clamp(v[2], -m.glyphW + 1, 800);
    m.spacingY = std::clamp(v[3], -m.glyphH + 1, 600);
    m.bold = v[4] != 0;
    m.shadow = v[5] != 0;
    // An optional seventh argument sets the darkening colour; without it the previous one stays.
    if (acceptComma(e)) m.darken = readColourArgument(e);
}

}  // namespace

void registerSystemMenuCommands(CommandTable& t) {
    t.add("rmenu", cmdRmenu);
    t.add("roff", cmdRoff);
    t.add("rmode", cmdRmode);
    t.add("systemcall", cmdSystemcall);
    t.add("menusetwindow", cmdMenusetwindow);
}
