// The choice list and its loop (select, selgosub, selnum), custom choices that the script's own
// routine draws (csel and its helpers), and the choice colours and sounds.
#include "text/choices.h"

#include <algorithm>

#include "graphics/graphics.h"
#include "input/buttons.h"
#include "script/variables.h"
#include "core/sjis.h"
#include "script/dispatch.h"
#include "script/labels.h"
#include "script/reader.h"
#include "engine/engine.h"
#include "window/window.h"
#include "text/text.h"
#include "sound/sound.h"

// ---- Where choices meet the message window and the page --------------------------------------

CharacterGrid characterGrid(const Engine& e) {
    const TextWindow& w = e.text.window;
    CharacterGrid g;
    g.originX = w.originX;
    g.originY = w.originY;
    g.pitchX = w.pitchX;
    g.pitchY = w.pitchY;
    g.glyphW = w.glyphW;
    g.glyphH = w.glyphH;
    g.columns = w.columns;
    g.lines = w.lines;
    // The last pixel column the window's characters reach, counted from the window's own geometry
    // rather than the struct default; with the window defaults, 21 + 26 * 23 - 1 = 618.
    // drawWindowString wraps at it, and layOut derives the characters per line from it.
    g.right = w.originX + w.pitchX * w.columns - 1;
    g.bold = w.bold;
    g.shadow = w.shadow;
    // Any nonzero vertical value counts as vertical writing; verticalPending is not consulted
    // here.
    g.vertical = w.vertical != 0;
    return g;
}

// The page is begun anew before it is committed, and both happen only after a choice was taken, so
// the page text shown around the choices stays until then.
void clearChoicePage(Engine& e) {
    newPage(e);
    commitPage(e);
}

void showWindowForChoices(Engine& e) { showMessageWindow(e); }

void hideWindowForButtons(Engine& e) {
    // Not forced, so the window's eraseMode still decides inside hideWindow; btnNoWindowErase
    // keeps the window up for button waits altogether.
    if (!e.text.window.btnNoWindowErase) hideWindow(e, false);
}

namespace {

void playChoiceSound(Engine& e, const std::string& name) { playInterfaceSound(e, name); }

// The right-click action during choices (the system menu, the backlog or the script's
// subroutine, as the right-click mode says); returns true when it left the choices (subroutine,
// reset, load).
bool rightClickAction(Engine& e) {
    // The hook is optional; when it is unset nothing is run, and the result depends only on
    // whether the executor already wants control back.
    if (e.input.systemAction) e.input.systemAction(e, -1);
    return waitHandedBack(e.exec);
}

}  // namespace

// ---- Drawing -------------------------------------------------------------------------------

namespace {

// One character's top-left pixel and its two Shift-JIS bytes, as the glyph cache takes them.
struct Placed {
    int x, y;
    uint8_t first, second;
};

// Two bytes at a time from (x, y); a character that would pass wrapRight goes to wrapLeft on the
// next line.
std::vector<Placed> placeCharacters(const CharacterGrid& g, const std::string& text, int x, int y, int wrapLeft,
                                    int wrapRight) {
    std::vector<Placed> out;
    // Every character is taken as two bytes, so the x advance is one full pitch per pair.
    for (size_t i = 0; i < text.size(); i += 2) {
        // A cell wraps when its last pixel passes wrapRight, but never at the line start. Example
        // with pitch 26 and the range 21..618: x = 593 ends at 618 and stays; the next x = 619
        // wraps to 21 on the next line.
        if (x + g.pitchX - 1 > wrapRight && x > wrapLeft) {
            x = wrapLeft;
            y += g.pitchY;
        }
        uint8_t a = static_cast<uint8_t>(text[i]);
        // An odd trailing byte is paired with a space so the glyph request always has two bytes.
        uint8_t b = i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) : uint8_t(' ');
        out.push_back({x, y, a, b});
        x += g.pitchX;
    }
    return out;
}

// Each channel becomes t[k][colour] + t[255 - k][old], a coverage-weighted mix through the shared
// blend table. The colour is split low byte first, so channel 0 receives the blue of 0xRRGGBB.
void blendGlyph(Surface& s, const GlyphCell& c, int x, int y, int32_t rgb) {
    const auto& t = blendTable().t;
    uint8_t colour[3] = {uint8_t(rgb & 0xFF), uint8_t((rgb >> 8) & 0xFF), uint8_t((rgb >> 16) & 0xFF)};
    for (int row = 0; row < c.height; ++row) {
        int sy = y + row;
        // Rows and columns outside the surface are clipped one by one, so glyphs partly off screen
        // still draw their visible part.
        if (sy < 0 || sy >= s.height) continue;
        for (int col = 0; col < c.width; ++col) {
            int sx = x + col;
            uint8_t k = c.coverage[static_cast<size_t>(row * c.width + col)];
            // Zero coverage leaves the pixel untouched, which keeps the background between
            // strokes.
            if (k == 0 || sx < 0 || sx >= s.width) continue;
            uint8_t* p = s.at(sx, sy);
            for (int ch = 0; ch < 3; ++ch) p[ch] = uint8_t(t[k][colour[ch]] + t[255 - k][p[ch]]);
        }
    }
}

// Characters are drawn into the composed screen (so the animation of sprites elsewhere keeps them)
// and shown; drawn again in another colour, the cells are recomposed first. Over a backdrop (the
// system menu's darkened screen) the cells come from the backdrop and the glyphs go to the screen.
void drawPlaced(Engine& e, const CharacterGrid& g, const std::vector<Placed>& chars, int32_t rgb,
                const Surface* backdrop = nullptr) {
    if (chars.empty()) return;
    ensureScreenSurfaces(e);
    Surface& target = backdrop ? e.screen.displaySurface : e.gfx.scene;
    // The dirty area starts as the first character's corner and grows to cover every cell.
    Rect area{chars[0].x, chars[0].y, chars[0].x, chars[0].y};
    for (const Placed& p : chars) {
        Rect cell{p.x, p.y, p.x + g.pitchX, p.y + g.pitchY};
        // All cells are restored before any glyph is drawn. Restoring inside the glyph loop would
        // erase the shadow pixel that a previous glyph pushed into its neighbour's cell.
        if (backdrop) copyRect(*backdrop, target, cell);
        else composeScene(e, &cell);
        area.left = std::min(area.left, cell.left);
        area.top = std::min(area.top, cell.top);
        area.right = std::max(area.right, cell.right);
        area.bottom = std::max(area.bottom, cell.bottom);
    }
    for (const Placed& p : chars) {
        GlyphRequest r;
        r.first = p.first;
        r.second = p.second;
        r.width = g.glyphW;
        r.height = g.glyphH;
        r.bold = g.bold;
        r.vertical = g.vertical;
        r.face = e.text.window.currentFont;
        const GlyphCell& c = e.text.glyphs.cell(r);
        // The shadow goes down first, black and offset by one pixel, so the coloured glyph lands
        // on top of it.
        if (g.shadow) blendGlyph(target, c, p.x + 1, p.y + 1, 0);
        blendGlyph(target, c, p.x, p.y, rgb);
    }
    // The area is clamped to the screen before it is shown; a string entirely off screen gives an
    // empty rect and nothing is presented.
    area.right = std::min(area.right, e.screen.screenWidth - 1);
    area.bottom = std::min(area.bottom, e.screen.screenHeight - 1);
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, 0);
    if (area.empty()) return;
    // Without a backdrop the glyphs went into the scene, so that region is copied to the display
    // surface. With a backdrop they are already on the display.
    if (!backdrop) copyRect(target, e.screen.displaySurface, area);
    presentToWindow(e, e.screen.displaySurface, area);
}

}  // namespace

void drawWindowString(Engine& e, const std::string& text, int x, int y, int32_t rgb) {
    CharacterGrid g = characterGrid(e);
    ensureScreenSurfaces(e);
    // Wrapping runs between the window's first column and its right edge, whatever x the caller
    // starts from.
    drawPlaced(e, g, placeCharacters(g, text, x, y, g.originX, g.right), rgb);
}

void drawMenuString(Engine& e, const Surface& backdrop, const CharacterGrid& g, const std::string& text, int x, int y,
                    int32_t rgb) {
    // The wrap bound lies far beyond any screen, so the string stays on one line.
    drawPlaced(e, g, placeCharacters(g, text, x, y, x, INT32_MAX / 2), rgb, &backdrop);
}

// ---- The choice loop -----------------------------------------------------------------------

namespace {

struct ChoiceLayout {
    CharacterGrid grid;
    int baseX = 0, baseY = 0;      // pixel position of the start column and line
    int perLine = 1;               // characters on one line of an item
    int widest = 0;                // in columns
    // lines holds one more entry than there are items. Item i spans lines[i] up to lines[i + 1],
    // which itemAt relies on.
    std::vector<int> lines;        // the line each item starts on, and the line after the last
};

// Bytes are rounded up to characters: 5 bytes count as 3.
int characterCount(const std::string& text) { return static_cast<int>((text.size() + 1) / 2); }

ChoiceLayout layOut(const CharacterGrid& grid, const std::vector<std::string>& texts, int startColumn, int startLine) {
    ChoiceLayout l;
    l.grid = grid;
    const CharacterGrid& g = l.grid;
    // A negative start is a pixel position negated; -100 gives pixel 100. A start of 0 or more is
    // a cell: column 2 gives 21 + 2 * 26 = 73.
    l.baseX = startColumn < 0 ? -startColumn : g.originX + startColumn * g.pitchX;
    l.baseY = startLine < 0 ? -startLine : g.originY + startLine * g.pitchY;
    // With baseX 73 and right 618, (619 - 73) / 26 gives 21 characters per line. The result is at
    // least 1, and a zero pitch is treated as 1.
    l.perLine = std::max(1, (g.right + 1 - l.baseX) / std::max(g.pitchX, 1));
    int line = 0;
    for (const std::string& t : texts) {
        l.lines.push_back(line);
        // An empty text still takes one line. A 30-character item with 21 per line takes 2 lines,
        // and widest never exceeds perLine.
        int n = std::max(characterCount(t), 1);
        line += (n + l.perLine - 1) / l.perLine;
        l.widest = std::max(l.widest, std::min(n, l.perLine));
    }
    l.lines.push_back(line);
    return l;
}

int itemAt(const ChoiceLayout& l, int x, int y) {
    const CharacterGrid& g = l.grid;
    // The hit box is as wide as the widest item for every row. Its left edge is exclusive, so
    // pixel baseX itself hits nothing.
    if (!(l.baseX < x && x <= l.baseX + l.widest * g.pitchX)) return -1;
    for (size_t i = 0; i + 1 < l.lines.size(); ++i)
        if (l.baseY + l.lines[i] * g.pitchY <= y && y < l.baseY + l.lines[i + 1] * g.pitchY) return static_cast<int>(i);
    return -1;
}

// texts is a reference, so the list must outlive the run. current is -1 while no item is lit.
// keyMoved and lastKeyMove throttle arrow-key repeats.
struct ChoiceRun {
    Engine& e;
    const std::vector<std::string>& texts;
    ChoiceLayout layout;
    bool menu;
    const Surface* backdrop = nullptr;  // the system menu's darkened screen
    int current = -1;
    uint32_t lastKeyMove = 0;
    bool keyMoved = false;
};

void drawItem(ChoiceRun& r, int i, bool lit) {
    const ChoiceLayout& l = r.layout;
    const ChoiceStyle& s = r.e.choices.style;
    int32_t on = r.menu ? s.menuOnColour : s.onColour, off = r.menu ? s.menuOffColour : s.offColour;
    int y = l.baseY + l.lines[static_cast<size_t>(i)] * l.grid.pitchY;
    // The wrap bound matches layOut's perLine, so an item is drawn over exactly the lines its
    // layout gave it.
    int wrapRight = l.baseX + l.perLine * l.grid.pitchX - 1;
    drawPlaced(r.e, l.grid, placeCharacters(l.grid, r.texts[static_cast<size_t>(i)], l.baseX, y, l.baseX, wrapRight),
               lit ? on : off, r.backdrop);
}

void highlight(ChoiceRun& r, int item) {
    // Re-highlighting the lit item does nothing, so repeated mouse moves over one item neither
    // redraw it nor replay the sound.
    if (item == r.current) return;
    const ChoiceStyle& s = r.e.choices.style;
    // The sound plays only on landing on an item, never on leaving all items.
    if (item >= 0) playChoiceSound(r.e, r.menu ? s.menuSounds[2] : s.hoverSound);
    if (r.current >= 0) drawItem(r, r.current, false);
    r.current = item;
    if (item >= 0) drawItem(r, item, true);
}

void moveByKey(ChoiceRun& r, int step) {
    uint32_t now = r.e.platform.nowMs();
    // After the first key move, further moves within 125 ms are dropped, which limits key-repeat
    // speed.
    if (r.keyMoved && now - r.lastKeyMove < 125) return;
    r.keyMoved = true;
    r.lastKeyMove = now;
    int n = static_cast<int>(r.texts.size());
    // With nothing lit, Down starts at the first item and Up at the last. Otherwise the move wraps
    // around: with n = 3 and current 0, step -1 gives ((-1 % 3) + 3) % 3 = 2.
    int target = r.current < 0 ? (step > 0 ? 0 : n - 1) : ((r.current + step) % n + n) % n;
    const ChoiceLayout& l = r.layout;
    // The pointer goes one pixel right of baseX, just inside itemAt's exclusive left edge, on the
    // item's first row. The mouse move that the warp may cause therefore maps to the same item.
    int x = l.baseX + 1, y = l.baseY + l.lines[static_cast<size_t>(target)] * l.grid.pitchY;
    r.e.platform.warpPointer(x, y);
    r.e.input.mouseX = x;
    r.e.input.mouseY = y;
    highlight(r, target);
}

bool interrupted(const Engine& e) { return waitHandedBack(e.exec); }

// Right click or Esc: -2 goes on, -1 ends the loop without a choice.
int cancelRequest(ChoiceRun& r) {
    Engine& e = r.e;
    // In the menu, a cancel always ends the loop with its own sound, and no right-click action
    // runs.
    if (r.menu) {
        playChoiceSound(e, e.choices.style.menuSounds[1]);
        return -1;
    }
    // The lit item is unlit first, so the right-click action never sees a highlighted choice, and
    // after returning no item counts as current.
    if (r.current >= 0) drawItem(r, r.current, false);
    r.current = -1;
    return rightClickAction(e) ? -1 : -2;
}

}  // namespace

namespace {

int choiceLoop(Engine& e, const std::vector<std::string>& texts, const CharacterGrid& grid, int startColumn,
               int startLine, const Surface* backdrop) {
    // An empty list returns at once, before any sound or drawing.
    if (texts.empty()) return -1;
    InputState& in = e.input;
    const ChoiceStyle& s = e.choices.style;
    bool menuLayout = backdrop != nullptr;
    playChoiceSound(e, menuLayout ? s.menuSounds[0] : s.openSound);
    // Skip mode is switched off whenever choices open.
    e.read.skipMode = false;
    if (!menuLayout) showWindowForChoices(e);
    ChoiceRun r{e, texts, layOut(grid, texts, startColumn, startLine), menuLayout, backdrop};
    ensureScreenSurfaces(e);
    for (size_t i = 0; i < texts.size(); ++i) drawItem(r, static_cast<int>(i), false);

    // Pending clicks and both click flags are dropped, so the click that led here cannot pick an
    // item at once.
    e.platform.dropPendingClicks();
    in.leftClicked = in.rightClicked = false;
    // The stored mouse position is only a fallback for pointer(), and it lets an item already
    // under the pointer light up without a move.
    int px = in.mouseX, py = in.mouseY;
    e.platform.pointer(px, py);
    highlight(r, itemAt(r.layout, px, py));
    e.platform.awaitPlayer(menuLayout ? AwaitKind::SystemMenu : AwaitKind::Choice);

    for (;;) {
        // Checked every turn, idle turns included, so a reset, load or subroutine entered
        // elsewhere ends the loop with -1.
        if (interrupted(e)) return -1;
        Event ev;
        if (!e.platform.pollEvent(ev)) {
            idle(e);
            if (!menuLayout) animationTick(e);
            continue;
        }
        // Every event goes through windowProc before the loop's own handling; the click flags
        // tested below are read only after that.
        windowProc(e, ev);
        // -2 means keep going. Only an explicit -1 from a cancel ends the loop.
        int cancel = -2;
        if (ev.type == EventType::MouseMove) highlight(r, itemAt(r.layout, ev.x, ev.y));
        else if (ev.type == EventType::KeyDown && (ev.key == KeyUp || ev.key == KeyDown)) moveByKey(r, ev.key == KeyUp ? -1 : 1);
        else if (ev.type == EventType::Wheel && ev.wheel > 0) openBacklogViewer(e);
        else if (ev.type == EventType::KeyDown && ev.key == KeyEscape) cancel = cancelRequest(r);
        // A left click with no item lit is consumed and ignored.
        if (in.leftClicked) {
            in.leftClicked = false;
            if (r.current >= 0) {
                playChoiceSound(e, menuLayout ? s.menuSounds[3] : s.clickSound);
                int chosen = r.current;
                // The chosen item is redrawn unlit before returning, so it does not stay
                // highlighted.
                drawItem(r, chosen, false);
                return chosen;
            }
        }
        if (in.rightClicked) {
            in.rightClicked = false;
            // A right click in the same turn as Escape overrides Escape's result.
            cancel = cancelRequest(r);
        }
        if (cancel == -1) return -1;
        if (!menuLayout) animationTick(e);
        // The player's turn is re-armed only after release-type events, or after pointer moves in
        // the menu, and only while the loop is still running.
        bool playerTurnOver = ev.type == EventType::MouseUp || ev.type == EventType::KeyUp || ev.type == EventType::Wheel ||
                              (menuLayout && ev.type == EventType::MouseMove);
        if (playerTurnOver && !interrupted(e)) e.platform.awaitPlayer(menuLayout ? AwaitKind::SystemMenu : AwaitKind::Choice);
    }
}

}  // namespace

int runChoiceLoop(Engine& e, const std::vector<std::string>& texts, int startColumn, int startLine) {
    return choiceLoop(e, texts, characterGrid(e), startColumn, startLine, nullptr);
}

int runMenuChoiceLoop(Engine& e, const std::vector<std::string>& texts, const CharacterGrid& grid, int x, int y,
                      const Surface& backdrop) {
    // The pixel position is negated to use layOut's negative-means-pixels rule: x = 100 becomes
    // -100 and then baseX 100. A position of 0 falls under the cell rule and maps to the grid
    // origin.
    return choiceLoop(e, texts, grid, -x, -y, &backdrop);
}

// ---- Commands ------------------------------------------------------------------------------

namespace {

[[noreturn]] void tooManyChoices(Engine& e) { fatalScriptError(e, "エラー", "選択肢が多すぎます。選択肢は50個までです。"); }

// The items of select and selgosub: text, label pairs, continued over line ends after a comma.
std::vector<ChoiceItem> readChoicePairs(Engine& e, bool withLabels) {
    std::vector<ChoiceItem> items;
    do {
        skipBlanksAndLines(e);
        ChoiceItem item;
        item.text = readStringArgument(e);
        if (withLabels) {
            expectComma(e);
            skipBlanksAndLines(e);
            item.label = readLabelName(e);
        }
        items.push_back(std::move(item));
        if (items.size() > Choices::capacity) tooManyChoices(e);
    } while (acceptComma(e));
    return items;
}

// Runs the loop over the items with a text; the index among those shown, or -1.
int chooseShown(Engine& e, const std::vector<ChoiceItem>& items, std::vector<size_t>& shown) {
    std::vector<std::string> texts;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].text.empty()) continue;
        shown.push_back(i);
        texts.push_back(items[i].text);
    }
    return runChoiceLoop(e, texts, e.text.column, e.text.line);
}

void selectCommand(Engine& e, bool pushReturn) {
    // The list is kept in the engine before the loop runs. A loop that returns -1 leaves the page
    // as it is, and the script goes on after the statement.
    e.choices.list = readChoicePairs(e, true);
    std::vector<size_t> shown;
    int chosen = chooseShown(e, e.choices.list, shown);
    if (chosen < 0) return;
    clearChoicePage(e);
    if (pushReturn) {
        // A depth beyond 999 is fatal before the push. The pushed position is the reader's
        // position after this whole statement, so return resumes after the select.
        if (e.stack.depth > 999) fatalScriptError(e, "スタックエラー", "gosub文のせいでスタックが溢れました。");
        e.stack.entries[e.stack.depth++] = e.src.scriptPos;
    }
    jumpToLabel(e, e.choices.list[shown[static_cast<size_t>(chosen)]].label);
}

void cmdSelect(Engine& e) { selectCommand(e, false); }
void cmdSelgosub(Engine& e) { selectCommand(e, true); }

void cmdSelnum(Engine& e) {
    int32_t v = readNumberVariable(e, "selnumの第一引数は数値変数です。");
    expectComma(e);
    e.choices.list = readChoicePairs(e, false);
    std::vector<size_t> shown;
    int chosen = chooseShown(e, e.choices.list, shown);
    if (chosen < 0) return;
    clearChoicePage(e);
    // What is stored is the index among the shown items, not among all items. For "A", "", "B",
    // choosing B stores 1.
    storeClamped(e, v, chosen);
}

void cmdCsel(Engine& e) {
    // No loop runs here. The items are stored, the window is shown and refreshed, and control
    // passes to the script's customsel label, which draws the choices itself.
    e.choices.csel = readChoicePairs(e, true);
    showWindowForChoices(e);
    refreshNow(e);
    jumpToLabel(e, "customsel");
}

void cmdCselbtn(Engine& e) {
    // All four arguments are read before the range check, so the statement is consumed even when
    // the item does not exist.
    int32_t item = readNumericArgument(e);
    expectComma(e);
    Button b;
    b.number = readNumericArgument(e);
    expectComma(e);
    b.left = readNumericArgument(e);
    expectComma(e);
    b.top = readNumericArgument(e);
    if (item < 0 || static_cast<size_t>(item) >= e.choices.csel.size()) return;  // no such item: nothing to hit
    CharacterGrid g = characterGrid(e);
    int32_t bytes = static_cast<int32_t>(e.choices.csel[static_cast<size_t>(item)].text.size());
    // The size comes from the item's byte count. Horizontally, 8 bytes at pitch 26 make a 104 by
    // 28 box. Vertically, the axes swap.
    b.width = g.vertical ? g.pitchX : bytes * g.pitchX / 2;
    b.height = g.vertical ? bytes * g.pitchY / 2 : g.pitchY;
    b.kind = ButtonKind::CselItem;
    // The item is encoded as a negative source: item 0 gives -1, and item 3 gives -4.
    b.sourceX = -1 - item;
    addButton(e, b);
}

const ChoiceItem& cselItem(Engine& e, int32_t n) {
    if (n < 0 || static_cast<size_t>(n) >= e.choices.csel.size())
        fatalScriptError(e, "エラー", "cselの選択肢の番号が範囲外です。");
    return e.choices.csel[static_cast<size_t>(n)];
}

void cmdCselgoto(Engine& e) {
    std::string label = cselItem(e, readNumericArgument(e)).label;
    clearChoicePage(e);
    jumpToLabel(e, label);
}

void cmdGetcselnum(Engine& e) {
    int32_t v = readNumberVariable(e, "getcselnumの引数は数字変数です。");
    // The count covers every csel item, including those with empty text.
    storeClamped(e, v, static_cast<int32_t>(e.choices.csel.size()));
}

void cmdGetcselstr(Engine& e) {
    int32_t v = readTextVariable(e, "getcselstrの第一引数は文字変数です。");
    expectComma(e);
    int32_t n = readNumericArgument(e);
    bool exists = n >= 0 && static_cast<size_t>(n) < e.choices.csel.size();
    // An index out of range stores an empty string instead of raising an error.
    storeText(e, v, exists ? e.choices.csel[static_cast<size_t>(n)].text : std::string());
}

// 1 when the statement the current subroutine returns to is `csel`.
void cmdNextcsel(Engine& e) {
    int32_t v = readNumberVariable(e, "nextcsel命令の第一パラメータは数字変数です。", "エラー");
    int32_t found = 0;
    // With an empty stack the answer is 0. Otherwise the scan starts at the return position on top
    // of the stack.
    if (e.stack.depth > 0) {
        const ScriptSource& s = e.src;
        int32_t p = e.stack.entries[e.stack.depth - 1];
        auto at = [&](int32_t i) { return s.byte(i); };
        for (;;) {
            while (at(p) == ' ' || at(p) == '\t' || at(p) == '\n' || at(p) == '\r' || at(p) == ':') ++p;
            if (at(p) != ';') break;
            while (at(p) != '\n' && at(p) != '\0') ++p;
        }
        std::string word;
        while (std::isalnum(static_cast<unsigned char>(at(p))) || at(p) == '_') word += static_cast<char>(std::tolower(at(p++)));
        found = word == "csel" ? 1 : 0;
    }
    storeClamped(e, v, found);
}

int32_t hashColour(Engine& e, const char* message) {
    skipBlanks(e);
    // The colour must start with `#` after blanks; anything else is a fatal script error.
    if (peek(e) != '#') fatalScriptError(e, "エラー", message);
    return readColourArgument(e);
}

void cmdSelectcolor(Engine& e) {
    const char* m = "selectcolorのパラメータが違います。";
    ChoiceStyle& s = e.choices.style;
    s.onColour = hashColour(e, m);
    expectComma(e);
    s.offColour = hashColour(e, m);
}

void cmdMenuselectcolor(Engine& e) {
    const char* m = "menuselectcolorのパラメータが違います。";
    ChoiceStyle& s = e.choices.style;
    s.menuOnColour = hashColour(e, m);
    expectComma(e);
    s.menuOffColour = hashColour(e, m);
    expectComma(e);
    s.menuGreyColour = hashColour(e, m);
}

void cmdSelectvoice(Engine& e) {
    ChoiceStyle& s = e.choices.style;
    s.openSound = readStringArgument(e);
    expectComma(e);
    s.hoverSound = readStringArgument(e);
    expectComma(e);
    s.clickSound = readStringArgument(e);
}

void cmdMenuselectvoice(Engine& e) {
    // Seven names are read, separated by commas. This file plays indices 0 (open), 1 (cancel), 2
    // (hover) and 3 (click).
    for (size_t i = 0; i < 7; ++i) {
        if (i) expectComma(e);
        e.choices.style.menuSounds[i] = readStringArgument(e);
    }
}

}  // namespace

void registerChoiceCommands(CommandTable& t) {
    t.add("select", cmdSelect);
    t.add("selgosub", cmdSelgosub);
    t.add("selnum", cmdSelnum);
    t.add("csel", cmdCsel);
    t.add("cselbtn", cmdCselbtn);
    t.add("cselgoto", cmdCselgoto);
    t.add("getcselnum", cmdGetcselnum);
    t.add("getcselstr", cmdGetcselstr);
    t.add("nextcsel", cmdNextcsel);
    t.add("selectcolor", cmdSelectcolor);
    t.add("menuselectcolor", cmdMenuselectcolor);
    t.add("selectvoice", cmdSelectvoice);
    t.add("menuselectvoice", cmdMenuselectvoice);
    // The prompt commands are registered here, along with the choice commands.
    registerPromptCommands(t);
}
