// The commands of the text renderer: cursor, colours, speeds, kinsoku, clickstr, ruby, page modes.
#include <algorithm>

#include "core/sjis.h"
#include "script/dispatch.h"
#include "script/executor.h"
#include "script/reader.h"
#include "script/variables.h"
#include "engine/engine.h"
#include "text/hooks.h"
#include "text/text.h"

namespace {

// Splits a packed 0xRRGGBB value into its three channels, for example 0x123456 gives red 0x12,
// green 0x34 and blue 0x56.
void setRgb(TextStyle& s, int32_t rgb) {
    s.red = (rgb >> 16) & 0xFF;
    s.green = (rgb >> 8) & 0xFF;
    s.blue = rgb & 0xFF;
}

// The string argument goes through the same renderer as script text, and a reset asked for while
// it was shown is carried out before the command returns.
void cmdPuttext(Engine& e) {
    std::string s = readStringArgument(e);
    displayText(e, s);
    if (e.exec.waitResetRequested) resetGame(e);
}

void cmdBr(Engine& e) { newLine(e); }

// Both values are cell positions, not pixels, and are stored without any check against the
// window's columns or lines.
void cmdLocate(Engine& e) {
    int32_t column = readNumericArgument(e);
    expectComma(e);
    int32_t line = readNumericArgument(e);
    e.text.column = column;
    e.text.line = line;
}

void cmdIndent(Engine& e) { e.text.style.indent = readNumericArgument(e); }

// Hands the kind of the last wait to the numeric variable, unclamped.
void cmdIspage(Engine& e) {
    int32_t n = readNumberVariable(e, "ispageの引数は数字変数です。");
    storeUnclamped(e, n, e.text.flags.lastWaitKind);
}

void cmdGetnextline(Engine& e) {
    const char* message = "getnextlineの第１，２引数は数字変数です。";
    int32_t vx = readNumberVariable(e, message);
    expectComma(e);
    int32_t vy = readNumberVariable(e, message);
    const TextWindow& w = e.text.window;
    storeUnclamped(e, vx, w.originX);
    storeUnclamped(e, vy, w.originY + (e.text.line + 1) * w.pitchY);
}

void cmdGetcursorpos(Engine& e) {
    const char* message = "getcurposの第１，２引数は数字変数です。";
    int32_t vx = readNumberVariable(e, message);
    expectComma(e);
    int32_t vy = readNumberVariable(e, message);
    const TextWindow& w = e.text.window;
    const TextPage& t = e.text;
    bool v = w.vertical != 0;
    storeUnclamped(e, vx, v ? w.originX + (w.columns - t.line - 1) * w.pitchX : w.originX + t.column * w.pitchX);
    storeUnclamped(e, vy, v ? w.originY + t.column * w.pitchY : w.originY + t.line * w.pitchY);
}

// The text of the page being written, with its line breaks and backslashes dropped.
void cmdGettext(Engine& e) {
    int32_t n = readTextVariable(e, "gettextの引数は文字変数です。");
    std::string out;
    for (char c : e.text.page)
        if (c != '\n' && c != '\\') out += c;
    storeText(e, n, std::move(out));
}

void cmdTextcolor(Engine& e) { setRgb(e.text.style, readColourArgument(e)); }

// The range check comes before the palette is indexed, so only 0 to 255 can reach it.
void cmdSetcolor(Engine& e) {
    int32_t n = readNumericArgument(e);
    if (n < 0 || n > 255) fatalScriptError(e, "エラー", "setcolorの番号は0-255です");
    expectComma(e);
    e.text.style.palette[size_t(n)] = readColourArgument(e);
}

// Each colour must begin with '#', which is peeked before it is read; both entries are stored only
// after the second '#' has been checked.
void cmdLinkcolor(Engine& e) {
    skipBlanks(e);
    if (peek(e) != '#') fatalScriptError(e, "エラー", "linkcolor命令の第一引数はリンク部分の#カラー指定です。");
    int32_t normal = readColourArgument(e);
    expectComma(e);
    if (peek(e) != '#') fatalScriptError(e, "エラー", "linkcolor命令の第ニ引数はアクティブ時の#カラー指定です。");
    e.text.buttons.linkColour[0] = normal;
    e.text.buttons.linkColour[1] = readColourArgument(e);
}

// The next button number restarts from the new start only while no text button exists, so numbers
// already handed out stay unique.
void cmdTextbtnstart(Engine& e) {
    TextButtons& b = e.text.buttons;
    b.startNumber = readNumericArgument(e);
    if (b.count == 0) b.nextNumber = b.startNumber;
}

void cmdTextspeed(Engine& e) { e.text.style.speed = readNumericArgument(e); }

// A speed of -1 is stored when the slider gives no value.
void cmdTextspeeddefault(Engine& e) {
    int32_t v;
    e.text.style.speed = textSpeedSlider(e, v) ? v : -1;
}

// Three comma-separated speeds fill menuSpeeds 0, 1 and 2 in order.
void cmdDefaultspeed(Engine& e) {
    TextStyle& s = e.text.style;
    for (int i = 0; i < 3; ++i) {
        if (i) expectComma(e);
        s.menuSpeeds[i] = readNumericArgument(e);
    }
}

void cmdSettextspeed(Engine& e) {
    TextStyle& s = e.text.style;
    s.sliderMin = readNumericArgument(e);
    expectComma(e);
    s.sliderMax = readNumericArgument(e);
}

// The no-start list comes first and the no-end list second, as two string arguments.
void readKinsokuPair(Engine& e, std::string& noStart, std::string& noEnd) {
    noStart = readStringArgument(e);
    expectComma(e);
    noEnd = readStringArgument(e);
}

void cmdSetkinsoku(Engine& e) {
    KinsokuRules& k = e.text.kinsoku;
    readKinsokuPair(e, k.noStart, k.noEnd);
}

// Appends to both lists; characters already present are not removed, so duplicates can build up.
void cmdAddkinsoku(Engine& e) {
    std::string a, b;
    readKinsokuPair(e, a, b);
    e.text.kinsoku.noStart += a;
    e.text.kinsoku.noEnd += b;
}

// Any word other than on or off is a script error.
void cmdKinsoku(Engine& e) {
    std::string word = readToken(e);
    if (word == "on") e.text.kinsoku.enabled = true;
    else if (word == "off") e.text.kinsoku.enabled = false;
    else fatalScriptError(e, "エラー", "kinsoku命令にはonかoffを指定してください。");
}

// Sets the click characters and their line count; a later linepage2 overwrites the count.
void cmdClickstr(Engine& e) {
    ClickStr& c = e.text.clickStr;
    c.chars = readStringArgument(e);
    expectComma(e);
    c.lastLines = readNumericArgument(e);
}

void cmdLinepage(Engine& e) { e.exec.linepage = true; }

// Turns on linepage2 with its line count and puts the same count into clickStr.lastLines.
void cmdLinepage2(Engine& e) {
    int32_t n = readNumericArgument(e);
    e.exec.linepage2 = true;
    e.exec.linepage2Lines = n;
    e.text.clickStr.lastLines = n;
}

void cmdEnglish(Engine& e) { e.exec.englishMode = true; }

// Width and height go back to -1 and the face to empty, so a bare rubyon keeps those defaults;
// when arguments follow, width and height are both needed and the face is an optional third
// argument.
void readRuby(Engine& e, int mode) {
    RubyStyle& r = e.text.ruby;
    r.mode = mode;
    r.width = r.height = -1;
    r.face.clear();
    skipBlanks(e);
    char c = peek(e);
    if (c == '\n' || c == ':' || c == ';' || c == '\0') return;
    r.width = readNumericArgument(e);
    expectComma(e);
    r.height = readNumericArgument(e);
    if (acceptComma(e)) r.face = readStringArgument(e);
}

// Mode 1 and mode 2 are the two on-states that the save row keeps apart.
void cmdRubyon(Engine& e) { readRuby(e, 1); }
void cmdRubyon2(Engine& e) { readRuby(e, 2); }
void cmdRubyoff(Engine& e) { e.text.ruby.mode = 0; }

// Inside a textgosub routine: carry out what the handed-over wait would have done afterwards, so
// that `return` has nothing left to do.
void cmdTexec(Engine& e) {
    // waitPending is cleared first, so a second texec in the same routine does nothing.
    ExecState& x = e.exec;
    if (!x.waitPending) return;
    x.waitPending = false;
    TextPage& t = e.text;
    // Kind 1 commits the page to the backlog and starts a new one with the cursor at 0,0; any
    // other kind only breaks the line when the wait was at a line end and the cursor has left
    // column 0.
    if (x.pendingKind == 1) {
        t.column = t.line = 0;
        commitPage(e);
        newPage(e);
    } else if (x.atLineEnd && t.column != 0) {
        newLine(e);
    }
}

}  // namespace

// Each name maps to one handler; the script dispatcher looks them up in this table.
void registerTextCommands(CommandTable& t) {
    t.add("texec", cmdTexec);
    t.add("puttext", cmdPuttext);
    t.add("br", cmdBr);
    t.add("locate", cmdLocate);
    t.add("indent", cmdIndent);
    t.add("ispage", cmdIspage);
    t.add("getnextline", cmdGetnextline);
    t.add("getcursorpos", cmdGetcursorpos);
    t.add("gettext", cmdGettext);
    t.add("textcolor", cmdTextcolor);
    t.add("setcolor", cmdSetcolor);
    t.add("linkcolor", cmdLinkcolor);
    t.add("textbtnstart", cmdTextbtnstart);
    t.add("textspeed", cmdTextspeed);
    t.add("textspeeddefault", cmdTextspeeddefault);
    t.add("defaultspeed", cmdDefaultspeed);
    t.add("settextspeed", cmdSettextspeed);
    t.add("setkinsoku", cmdSetkinsoku);
    t.add("addkinsoku", cmdAddkinsoku);
    t.add("kinsoku", cmdKinsoku);
    t.add("clickstr", cmdClickstr);
    t.add("linepage", cmdLinepage);
    t.add("linepage2", cmdLinepage2);
    t.add("english", cmdEnglish);
    t.add("rubyon", cmdRubyon);
    t.add("rubyon2", cmdRubyon2);
    t.add("rubyoff", cmdRubyoff);
}
