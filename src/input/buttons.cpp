// The button table: the definition commands and the options the next button waits follow.
#include "input/buttons.h"

#include <algorithm>

#include "graphics/graphics.h"
#include "script/variables.h"
#include "core/sjis.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "engine/engine.h"

void addButton(Engine& e, const Button& b) {
    // The table holds at most ButtonTable::capacity buttons; one more stops the script with an
    // error.
    if (e.buttons.buttons.size() >= ButtonTable::capacity)
        fatalScriptError(e, "エラー", "ボタン定義がオーバーフローしました。btndef命令は適切に使われていますか？");
    e.buttons.buttons.push_back(b);
}

// Resets the buttons, options and default action together, and also the getenter flag kept in the
// input state.
void clearButtons(Engine& e) {
    ButtonTable& t = e.buttons;
    t.buttons.clear();
    t.options = ButtonOptions{};
    t.defaultAction.clear();
    e.input.getEnter = false;
}

// True when any button in the table is a csel item.
bool cselButtonsDefined(const Engine& e) {
    return std::any_of(e.buttons.buttons.begin(), e.buttons.buttons.end(),
                       [](const Button& b) { return b.kind == ButtonKind::CselItem; });
}

namespace {

int32_t checkedSpriteNumber(Engine& e, int32_t n, int32_t count, const char* range) {
    if (n < 0 || n >= count) fatalSjis(e, sj("エラー"), sj("スプライト番号") + std::to_string(n) + sj(range));
    return n;
}

// btndef tag | clear
void cmdBtndef(Engine& e) {
    ButtonTable& t = e.buttons;
    skipBlanks(e);
    std::string tag;
    // A word beginning with c or C must read as "clear", which keeps the current image; anything
    // else is read as an image tag.
    if (peek(e) == 'c' || peek(e) == 'C') {
        std::string word = readToken(e);
        if (word != "clear") fatalScriptError(e, "構文エラー", "btndefの引数は画像指定かclearです。");
    } else {
        tag = readStringArgument(e);
        // The old image goes first, so an empty tag leaves no image.
        t.image.reset();
        t.imageName.clear();
        if (!tag.empty()) {
            loadImageTag(e, t.image, tag);
            t.imageName = tag;
        }
    }
    // Both forms end with an empty table and default options.
    clearButtons(e);
}

// btn number, x, y, width, height, source x, source y
void cmdBtn(Engine& e) {
    Button b;
    // Filled from seven comma-separated numbers in this order.
    int32_t* fields[] = {&b.number, &b.left, &b.top, &b.width, &b.height, &b.sourceX, &b.sourceY};
    for (size_t i = 0; i < 7; ++i) {
        if (i) expectComma(e);
        *fields[i] = readNumericArgument(e);
    }
    addButton(e, b);
}

enum class SpriteCheck { None, Loaded, Cells };

// The button over sprite s (its position, one cell's visible width, its height).
void spriteButton(Engine& e, SpriteCheck check, bool withAction) {
    // The sprite number is checked before the other arguments are read.
    int32_t s = checkedSpriteNumber(e, readNumericArgument(e), Graphics::spriteCount, "は0～999の範囲外です。");
    expectComma(e);
    Button b;
    b.number = readNumericArgument(e);
    if (withAction) {
        expectComma(e);
        b.action = readStringArgument(e);
    }
    const Sprite& sp = e.gfx.sprites[static_cast<size_t>(s)];
    bool loaded = !sp.tag.empty();
    // When a check fails, the arguments are still consumed but no button is added.
    if (check == SpriteCheck::Loaded && !loaded) return;
    if (check == SpriteCheck::Cells && !(loaded && sp.pic.cellCount > 1)) return;
    b.left = sp.x;
    b.top = sp.y;
    b.width = sp.pic.visibleWidth();
    b.height = sp.pic.height();
    b.kind = ButtonKind::Sprite;
    b.sourceX = 0;
    // sourceY holds the sprite as a negative number: sprite 0 gives -1 and sprite 3 gives -4.
    b.sourceY = -1 - s;
    addButton(e, b);
}

void cmdSpbtn(Engine& e) { spriteButton(e, SpriteCheck::None, false); }
void cmdCellcheckspbtn(Engine& e) { spriteButton(e, SpriteCheck::Cells, false); }
void cmdExistspbtn(Engine& e) { spriteButton(e, SpriteCheck::Loaded, false); }
void cmdExbtn(Engine& e) { spriteButton(e, SpriteCheck::None, true); }
void cmdCellcheckexbtn(Engine& e) { spriteButton(e, SpriteCheck::Cells, true); }

// spbtn2: a transformed sprite, hit over the square it is drawn in.
void cmdSpbtn2(Engine& e) {
    int32_t s = checkedSpriteNumber(e, readNumericArgument(e), Graphics::transformedCount, "は0～255の範囲外です。");
    expectComma(e);
    Button b;
    b.number = readNumericArgument(e);
    const TransformedSprite& t = e.gfx.transformed[static_cast<size_t>(s)];
    // The hit square has side 2r + 1 and is centred on the sprite's position: r = 10 at (100, 50)
    // gives left 90, top 40 and size 21.
    int r = transformedRadius(t);
    b.left = t.x - r;
    b.top = t.y - r;
    b.width = b.height = 2 * r + 1;
    b.kind = ButtonKind::Transformed;
    // Transformed sprite 5 is stored as sourceY -1005.
    b.sourceY = -1000 - s;
    addButton(e, b);
}

// Replaces the default action; clearButtons empties it.
void cmdExbtnD(Engine& e) { e.buttons.defaultAction = readStringArgument(e); }

void cmdTextexbtn(Engine& e) {
    int32_t index = readNumericArgument(e);
    expectComma(e);
    std::string action = readStringArgument(e);
    // An index with no text button is ignored after both arguments are read; otherwise the action
    // list grows to reach it.
    if (index < 0 || static_cast<size_t>(index) >= e.text.buttons.records.size()) return;
    std::vector<std::string>& actions = e.buttons.textButtonActions;
    if (actions.size() <= static_cast<size_t>(index)) actions.resize(static_cast<size_t>(index) + 1);
    actions[static_cast<size_t>(index)] = action;
}

void cmdBtncancel(Engine& e) {
    int32_t n = readNumericArgument(e);
    std::vector<Button>& b = e.buttons.buttons;
    // Removes the last n buttons; n below 0 removes none and n above the count removes all, so 5
    // buttons with n = 2 leave 3.
    b.resize(b.size() - std::clamp<size_t>(static_cast<size_t>(std::max(n, 0)), 0, b.size()));
}

void cmdDelbtn(Engine& e) {
    int32_t n = readNumericArgument(e);
    // Buttons stay in the table; each one with this number has its left edge set to 999.
    for (Button& b : e.buttons.buttons)
        if (b.number == n) b.left = 999;
}

void cmdMaskbtn(Engine& e) { e.buttons.options.maskBelow = readNumericArgument(e); }

void cmdGetmouseover(Engine& e) {
    ButtonOptions& o = e.buttons.options;
    o.hoverMin = readNumericArgument(e);
    expectComma(e);
    o.hoverMax = readNumericArgument(e);
}

void cmdBtndown(Engine& e) { e.buttons.options.actOnPress = readNumericArgument(e) != 0; }
void cmdBtn0down(Engine& e) { e.buttons.options.zeroOnPressOutside = true; }
void cmdBtnarea(Engine& e) { e.buttons.options.areaLine = readNumericArgument(e); }

// btntime and btntime2 set the same timeout and differ only in timeoutWhileVoiceSilent.
void cmdBtntime(Engine& e) {
    ButtonOptions& o = e.buttons.options;
    o.timeoutMs = readNumericArgument(e);
    o.timeoutWhileVoiceSilent = false;
}

void cmdBtntime2(Engine& e) {
    ButtonOptions& o = e.buttons.options;
    o.timeoutMs = readNumericArgument(e);
    o.timeoutWhileVoiceSilent = true;
}

void cmdGetenter(Engine& e) { e.input.getEnter = true; }
void cmdGetfunction(Engine& e) { e.buttons.options.getFunction = true; }
void cmdGettab(Engine& e) { e.buttons.options.getTab = true; }
void cmdGetcursor(Engine& e) { e.buttons.options.getCursor = true; }
void cmdGetpage(Engine& e) { e.buttons.options.getPage = true; }
void cmdGetpageup(Engine& e) { e.buttons.options.getPageUp = true; }
void cmdGetinsert(Engine& e) { e.buttons.options.getInsert = true; }
void cmdGetzxc(Engine& e) { e.buttons.options.getZxc = true; }
void cmdGetskipoff(Engine& e) { e.buttons.options.getSkipOff = true; }
void cmdSpclclk(Engine& e) { e.buttons.options.spaceClicks = true; }
void cmdTransbtn(Engine& e) { e.buttons.options.transparentHits = true; }
void cmdTextbtnoff(Engine& e) { e.buttons.options.textButtonsOn = false; }
// This flag lives on the table itself, not in its options, so clearButtons does not reset it.
void cmdModeKiven(Engine& e) { e.buttons.noPointerNudge = true; }

void cmdEscoutcursor(Engine& e) {
    ButtonOptions& o = e.buttons.options;
    o.escOutX = readNumericArgument(e);
    expectComma(e);
    o.escOutY = readNumericArgument(e);
    // Both coordinates are read before the option is turned on.
    o.escOut = true;
}

void cmdGetbtntimer(Engine& e) {
    int32_t v = readNumberVariable(e, "getbtntimerの第一引数は数字変数です。");
    // The last wait time is stored into number variable v through storeClamped.
    storeClamped(e, v, e.buttons.lastWaitMs);
}

void cmdIsdown(Engine& e) {
    int32_t v = readNumberVariable(e, "isdownの引数は数字変数です。");
    // Stores 1 while the left button is down, else 0.
    storeClamped(e, v, e.input.leftDown ? 1 : 0);
}

void cmdGettextbtnstr(Engine& e) {
    int32_t v = readTextVariable(e, "gettextbtnstrの第１引数は文字変数です。");
    expectComma(e);
    int32_t index = readNumericArgument(e);
    const std::vector<TextButtonRecord>& tb = e.text.buttons.records;
    bool exists = index >= 0 && static_cast<size_t>(index) < tb.size();
    // An index outside the text-button records stores an empty string.
    storeText(e, v, exists ? tb[static_cast<size_t>(index)].text : std::string());
}

}  // namespace

void registerButtonCommands(CommandTable& t) {
    t.add("btndef", cmdBtndef);
    t.add("btn", cmdBtn);
    t.add("spbtn", cmdSpbtn);
    t.add("spbtn2", cmdSpbtn2);
    t.add("cellcheckspbtn", cmdCellcheckspbtn);
    t.add("existspbtn", cmdExistspbtn);
    t.add("exbtn", cmdExbtn);
    t.add("cellcheckexbtn", cmdCellcheckexbtn);
    t.add("exbtn_d", cmdExbtnD);
    t.add("textexbtn", cmdTextexbtn);
    t.add("btncancel", cmdBtncancel);
    t.add("delbtn", cmdDelbtn);
    t.add("maskbtn", cmdMaskbtn);
    t.add("getmouseover", cmdGetmouseover);
    t.add("btndown", cmdBtndown);
    t.add("btn0down", cmdBtn0down);
    t.add("btnarea", cmdBtnarea);
    t.add("btntime", cmdBtntime);
    // btntimer is a second name for btntime.
    t.add("btntimer", cmdBtntime);
    t.add("btntime2", cmdBtntime2);
    t.add("getenter", cmdGetenter);
    t.add("getfunction", cmdGetfunction);
    t.add("gettab", cmdGettab);
    t.add("getcursor", cmdGetcursor);
    t.add("getpage", cmdGetpage);
    t.add("getpageup", cmdGetpageup);
    t.add("getinsert", cmdGetinsert);
    t.add("getzxc", cmdGetzxc);
    t.add("getskipoff", cmdGetskipoff);
    t.add("spclclk", cmdSpclclk);
    t.add("transbtn", cmdTransbtn);
    t.add("textbtnoff", cmdTextbtnoff);
    t.add("mode_kiven", cmdModeKiven);
    t.add("escoutcursor", cmdEscoutcursor);
    t.add("getbtntimer", cmdGetbtntimer);
    t.add("isdown", cmdIsdown);
    t.add("gettextbtnstr", cmdGettextbtnstr);
}
