// The text renderer: lays a display string out in the message window character by character, with
// the in-line controls, ruby, kinsoku line breaking, automatic waits and the page flow.
#include <algorithm>
#include <cstring>

#include "engine/input_state.h"
#include "core/sjis.h"
#include "script/labels.h"
#include "script/reader.h"
#include "script/variables.h"
#include "engine/engine.h"
#include "graphics/glyph_drawing.h"
#include "text/hooks.h"
#include "text/text.h"
#include "graphics/graphics.h"

namespace {

bool lead(char c) { return isSjisLead(static_cast<unsigned char>(c)); }

void appendToPage(Engine& e, const char* bytes, size_t n) {
    TextPage& t = e.text;
    if (!t.logging) return;
    // A page that never ends (text placed with locate over and over) goes to the backlog in pieces.
    if (t.page.size() + n > maxBacklogPageBytes) commitPage(e);
    t.page.append(bytes, n);
}

// Whether the two bytes at p are one of the full-width characters of list. Most characters are in
// no list: those that do not even stand in it as two bytes in a row are turned away at once.
bool listHas(const std::string& list, const char* p) {
    if (list.find(p, 0, 2) == std::string::npos) return false;
    for (size_t i = 0; i + 1 < list.size(); i += lead(list[i]) ? 2 : 1)
        if (list[i] == p[0] && list[i + 1] == p[1]) return true;
    return false;
}

int32_t linesPerPage(const TextWindow& w) { return w.vertical ? w.columns : w.lines; }

void ensureLayer(Engine& e) {
    TextLayer& L = e.text.layer;
    int w = e.screen.screenWidth, h = e.screen.screenHeight;
    if (L.width == w && L.height == h) return;
    L.width = w;
    L.height = h;
    L.colour.assign(size_t(w) * h * 3, 0);
    L.coverage.assign(size_t(w) * h, 0);
}

void clearLayer(Engine& e) {
    TextLayer& L = e.text.layer;
    std::fill(L.colour.begin(), L.colour.end(), uint8_t(0));
    std::fill(L.coverage.begin(), L.coverage.end(), uint8_t(0));
}


// The state of one displayText call.
struct Run {
    const std::string& s;
    size_t i = 0;
    int x = 0, y = 0;          // pixel position of the next cell
    bool rubySpace = false;
    int rubyW = 0, rubyH = 0;  // ruby glyph size
    bool instant = false;
    bool restInstant = false;  // the player asked for the rest of the line at once
    bool pageEnded = false;    // a page wait was handled and nothing drawn after it
    bool noFinalNewLine = false;
    bool noClickStr = false;   // `_` before the next character
    bool wrapPending = false;  // the last line is full: wrap when the next character needs room
    Colour colour{};
    // Ruby in progress.
    int rubyStartX = 0, rubyStartY = 0, rubyExcess = 0, rubySpan = 0;
    int rubyBase = 0;  // full-width characters of the base
    std::string rubyText;
    bool inRubyBase = false;
    // Text button in progress.
    bool inButton = false;
    int buttonLine = 0;
};

Colour styleColour(const TextStyle& st) {
    return {static_cast<uint8_t>(st.red), static_cast<uint8_t>(st.green), static_cast<uint8_t>(st.blue)};
}

// The pixel position of the cursor. afterWrap: the line started by a wrap inside the string.
void placeAtCursor(Engine& e, Run& run, bool afterWrap) {
    const TextPage& t = e.text;
    const TextWindow& w = t.window;
    if (w.vertical) {
        run.x = w.originX + (w.columns - t.line - 1) * w.pitchX;
        run.y = w.originY + t.column * w.pitchY;
        if (run.rubySpace) run.x = run.x - w.pitchX + w.glyphW;
        return;
    }
    run.x = w.originX + t.column * w.pitchX;
    run.y = w.originY + t.line * w.pitchY;
    if (!run.rubySpace) return;
    if (afterWrap && t.ruby.mode == 2) run.y = w.originY + t.line * (w.pitchY + run.rubyH) + run.rubyH;
    else run.y += (w.pitchY - w.glyphH) + (t.ruby.mode == 2 ? run.rubyH : 0);
}

void wrapLine(Engine& e, Run& run) {
    TextPage& t = e.text;
    ++t.line;
    t.column = 0;
    if (t.line >= linesPerPage(t.window)) fatalScriptError(e, "エラー", "文字が枠をはみ出してしまいました。");
    if (t.style.indent > 0) {
        t.column += t.style.indent;
        appendToPage(e, "\n", 1);
        static const std::string space = sj("　");
        for (int k = 0; k < t.style.indent; ++k) appendToPage(e, space.data(), 2);
    }
    placeAtCursor(e, run, true);
}

bool instantSpeed(const Engine& e) {
    const TextStyle& st = e.text.style;
    return st.speed == 0 || (st.speed == -1 && st.menuSpeeds[menuSpeedIndex(e)] == 0);
}

void showWholeWindow(Engine& e) { showArea(e, clampedWindowRect(e), false); }

// The full-width characters after position `from` (ruby text and markers skipped), up to 64 of them
// within the next 128 bytes, read as far as they are asked for; and whether a wait comes before the
// first of them.
struct LookAhead {
    const std::string& s;
    size_t i, end;
    bool inRuby = false;
    char chars[64][2];
    int count = 0;
    bool waitFollows = false;

    LookAhead(const std::string& text, size_t from) : s(text), i(from), end(std::min(text.size(), from + 128)) {
        reach(1);
    }
    // Whether there are at least n characters.
    bool reach(int n) {
        while (count < n && i < end && count < 64) {
            char c = s[i];
            if (lead(c) && i + 1 < s.size()) {
                if (!inRuby) {
                    chars[count][0] = c;
                    chars[count][1] = s[i + 1];
                    ++count;
                }
                i += 2;
                continue;
            }
            if (c == '/') inRuby = true;
            else if (c == ')') inRuby = false;
            else if ((c == '@' || c == '\\') && count == 0 && !inRuby) waitFollows = true;
            ++i;
        }
        return count >= n;
    }
};

// The per-character wait: the text speed, ended early when the player asks for the rest at once.
void characterWait(Engine& e, Run& run, uint32_t start) {
    TextPage& t = e.text;
    if (run.instant || t.flags.pageSkip) return;
    int32_t speed = t.style.speed == -1 ? t.style.menuSpeeds[menuSpeedIndex(e)] : t.style.speed;
    while (!e.read.skipMode && !run.restInstant && !textWaitInterrupted(e)) {
        uint32_t now = e.platform.nowMs();
        if (static_cast<int32_t>(now - (start + static_cast<uint32_t>(speed))) > 0) break;
        if (skipTextRequested(e)) {
            run.restInstant = true;
            if (t.flags.clickSkipPage) t.flags.pageSkip = true;
        }
        textAnimationTick(e);
        uint32_t left = start + static_cast<uint32_t>(speed) + 1 - e.platform.nowMs();
        if (!run.restInstant) e.platform.sleepMs(std::clamp<uint32_t>(left, 1, 5));
    }
}

void drawRuby(Engine& e, Run& run) {
    TextPage& t = e.text;
    const TextWindow& w = t.window;
    size_t bytes = run.rubyText.size();
    size_t chars = bytes / 2;
    if (chars == 0) return;
    int spacing = run.rubySpan * 2 / static_cast<int>(bytes + 1);
    int margin = (run.rubySpan - spacing * static_cast<int>(chars)) / 2;
    Surface& screen = composedScreen(e);
    GlyphRequest rq;
    rq.width = run.rubyW;
    rq.height = run.rubyH;
    rq.bold = true;
    rq.vertical = w.vertical != 0;
    rq.face = t.ruby.face.empty() ? w.currentFont : t.ruby.face;
    Rect shown{run.rubyStartX, run.rubyStartY, run.rubyStartX, run.rubyStartY};
    for (size_t k = 0; k < chars; ++k) {
        rq.first = static_cast<uint8_t>(run.rubyText[2 * k]);
        rq.second = static_cast<uint8_t>(run.rubyText[2 * k + 1]);
        const GlyphCell& cell = t.glyphs.cell(rq);
        int along = margin + static_cast<int>(k) * spacing;
        int x, y;
        if (w.vertical) {
            x = run.x + w.glyphW;
            y = run.rubyStartY + along + (spacing - run.rubyH) / 2;
        } else {
            x = run.rubyStartX + along + (spacing - run.rubyW) / 2;
            y = run.y - run.rubyH;
        }
        blendCell(screen, &t.layer, cell, x, y, run.colour, w.shadow, t.style.shadowOffsetSet, t.style.shadowDx,
                  t.style.shadowDy);
        shown.left = std::min(shown.left, x);
        shown.top = std::min(shown.top, y);
        shown.right = std::max(shown.right, x + run.rubyW + std::max(1, t.style.shadowDx));
        shown.bottom = std::max(shown.bottom, y + run.rubyH + std::max(0, t.style.shadowDy));
    }
    if (!run.instant) showArea(e, shown, false);
}

// A face chosen in the menu replaces the script's from the next character on.
void applyMenuFont(Engine& e) {
    TextPage& t = e.text;
    const std::string& face = menuFontFace(e);
    if (face == t.menuFontApplied) return;
    t.menuFontApplied = face;
    t.window.pageFont = t.window.currentFont = face.empty() ? t.window.defaultFont : face;
}

enum class Flow { Continue, Return };

// `@` and `\`: the click and page waits.
Flow handleWait(Engine& e, Run& run, bool page) {
    TextPage& t = e.text;
    TextWindow& w = t.window;
    if (page) {
        t.flags.pageSkip = false;
        w.vertical = w.verticalPending;
        if (w.textMode == 0) return Flow::Continue;
    } else if (t.flags.pageSkip || clickWaitsPerPage(e) || w.textMode == 0) {
        return Flow::Continue;
    }
    if (run.instant) showWholeWindow(e);
    ExecState& x = e.exec;
    bool handOver = x.textgosub.active && !t.flags.waitWithoutHandOver;
    t.flags.waitWithoutHandOver = false;
    if (handOver) {
        if (e.stack.depth > 999) fatalScriptError(e, "スタックエラー", "textgosub処理のせいでスタックが溢れました。");
        e.stack.entries[e.stack.depth++] = e.src.scriptPos;
        x.waitPending = true;
        x.pendingKind = page ? 1 : 0;
        if (!page) x.atLineEnd = e.src.byte(e.src.scriptPos) == '\n';
        jumpToLabel(e, x.textgosub.label);
        return Flow::Return;
    }
    t.flags.lastWaitKind = page ? 1 : 0;
    textClickWait(e, page, run.x, run.y);
    applyMenuFont(e);
    if (textWaitInterrupted(e)) return Flow::Return;
    if (page) {
        commitPage(e);
        newPage(e);
        run.wrapPending = false;
        run.pageEnded = true;
        run.restInstant = false;
        placeAtCursor(e, run, false);
    }
    return Flow::Continue;
}

// Where the rest of the string (from run.i) stands in the script, when it stands there byte for byte;
// -1 when it does not (a variable's value was put into it).
int32_t restInScript(const Engine& e, const Run& run) {
    size_t appended = static_cast<size_t>(e.exec.appendedWaits);
    if (run.s.size() < run.i + appended) return -1;
    size_t n = run.s.size() - run.i - appended;
    int32_t end = e.src.scriptPos;
    if (static_cast<size_t>(end) < n) return -1;
    int32_t at = end - static_cast<int32_t>(n);
    for (size_t k = 0; k < n; ++k)
        if (e.src.byte(at + static_cast<int32_t>(k)) != run.s[run.i + k]) return -1;
    return at;
}

// One character cell: the two bytes at run.i.
Flow drawCell(Engine& e, Run& run) {
    TextPage& t = e.text;
    TextWindow& w = t.window;
    const std::string& s = run.s;
    if (w.textMode == 0) fatalScriptError(e, "エラー！", "textmodeが非表示設定なのに文字を書こうとしました。");
    if (run.wrapPending) {
        run.wrapPending = false;
        wrapLine(e, run);
    }
    char b1 = s[run.i], b2 = run.i + 1 < s.size() ? s[run.i + 1] : '\0';
    if (b2 == '\0') {
        run.noFinalNewLine = true;
        run.i = s.size();
        return Flow::Continue;
    }
    int sw = e.screen.screenWidth, sh = e.screen.screenHeight;
    if (run.x < 0 || run.y < 0 || run.x + w.glyphW > sw || run.y + w.glyphH > sh || run.x < w.left || run.y < w.top ||
        run.x + w.glyphW >= w.right || run.y + w.glyphH >= w.bottom)
        fatalScriptError(e, "エラー！", "文字がウィンドウからはみ出ました");
    appendToPage(e, s.data() + run.i, 2);
    uint32_t start = e.platform.nowMs();

    GlyphRequest rq;
    rq.first = static_cast<uint8_t>(b1);
    rq.second = static_cast<uint8_t>(b2);
    rq.width = w.glyphW;
    rq.height = w.glyphH;
    rq.bold = w.bold;
    rq.vertical = w.vertical != 0;
    rq.face = w.currentFont;
    const GlyphCell& cell = t.glyphs.cell(rq);
    const TextStyle& st = t.style;
    blendCell(composedScreen(e), &t.layer, cell, run.x, run.y, run.colour, w.shadow, st.shadowOffsetSet, st.shadowDx,
              st.shadowDy);
    if (!run.instant) {
        int dx = st.shadowOffsetSet ? st.shadowDx : 1, dy = st.shadowOffsetSet ? st.shadowDy : 0;
        Rect r{run.x + std::min(0, dx), run.y + std::min(0, dy), run.x + w.glyphW - 1 + std::max(0, dx),
               run.y + w.glyphH - 1 + std::max(0, dy)};
        showArea(e, r, false);
    }
    run.pageEnded = false;
    run.i += 2;
    characterWait(e, run, start);
    if (textWaitInterrupted(e)) return Flow::Return;

    LookAhead la(s, run.i);
    if (w.vertical) run.y += w.pitchY;
    else run.x += w.pitchX;
    ++t.column;

    int k = 0;
    if (t.kinsoku.enabled) {
        while (la.reach(k + 2)) {
            if (listHas(t.kinsoku.noEnd, la.chars[k])) ++k;
            else if (listHas(t.kinsoku.noStart, la.chars[k + 1])) ++k;
            else break;
        }
    }
    bool full = w.vertical ? w.originY + w.pitchY * (w.lines - 1) < run.y + k * w.pitchY
                           : w.originX + w.pitchX * (w.columns - 1) < run.x + k * w.pitchX;
    if (full) {
        // A full last line is only an overflow once another character needs the room.
        if (t.line + 1 >= linesPerPage(w)) run.wrapPending = true;
        else wrapLine(e, run);
    }

    bool clickStrChar = listHas(t.clickStr.chars, s.data() + run.i - 2);
    bool suppressed = run.noClickStr;
    run.noClickStr = false;
    if (la.waitFollows || (la.count > 0 && listHas(t.clickStr.chars, la.chars[0]))) return Flow::Continue;
    if (!clickStrChar || suppressed) return Flow::Continue;
    bool page = t.line >= linesPerPage(w) - t.clickStr.lastLines;
    if (e.exec.textgosub.active && !t.flags.waitWithoutHandOver) {
        // The rest of the string is read again from the script after the textgosub routine.
        e.src.scriptPos -= static_cast<int32_t>(std::min<size_t>(s.size() - run.i, size_t(e.src.scriptPos)));
        return handleWait(e, run, page);
    }
    ExecState& x = e.exec;
    x.insertedWait = page ? '\\' : '@';
    x.insertedWaitRest = restInScript(e, run);
    Flow flow = handleWait(e, run, page);
    x.insertedWait = 0;
    return flow;
}

void beginButton(Engine& e, Run& run) {
    TextPage& t = e.text;
    TextButtons& b = t.buttons;
    const std::string& s = run.s;
    TextButtonRecord rec;
    bool digits = false;
    int32_t n = 0;
    while (run.i < s.size() && s[run.i] >= '0' && s[run.i] <= '9') {
        n = n * 10 + (s[run.i++] - '0');
        digits = true;
    }
    rec.number = digits ? n : b.nextNumber;
    b.nextNumber = rec.number + 1;
    rec.left = run.x;
    rec.top = run.y;
    for (size_t k = run.i; k < s.size() && s[k] != '>' && rec.text.size() < 255;) {
        size_t n2 = (lead(s[k]) && k + 1 < s.size()) ? 2 : 1;
        if (rec.text.size() + n2 > 255) break;
        rec.text.append(s, k, n2);
        k += n2;
    }
    b.records.push_back(rec);
    run.inButton = true;
    run.buttonLine = t.line;
    run.colour = packedColour(b.linkColour[0]);
}

void endButton(Engine& e, Run& run) {
    TextPage& t = e.text;
    TextButtons& b = t.buttons;
    if (!run.inButton || b.records.empty()) return;
    TextButtonRecord& rec = b.records.back();
    const TextWindow& w = t.window;
    // The end of the text, also when it ran over a line end: the button waits hit a wrapped button
    // from its start to the line's end, on whole lines between, and up to here on its last line.
    rec.right = run.x - 1;
    rec.bottom = run.y + w.glyphH - 1;
    run.inButton = false;
    run.colour = styleColour(t.style);
    ++b.count;
}

// `{` … `}`: assignments to numeric and string variables.
void braces(Engine& e, Run& run) {
    const std::string& s = run.s;
    auto bad = [&]() { fatalScriptError(e, "エラー", "表示文中の{}の指定が間違っています。"); };
    auto number = [&]() {
        bool neg = run.i < s.size() && s[run.i] == '-';
        if (neg) ++run.i;
        int64_t v = 0;
        bool any = false;
        while (run.i < s.size() && s[run.i] >= '0' && s[run.i] <= '9') {
            v = std::min<int64_t>(v * 10 + (s[run.i++] - '0'), int64_t(1) << 40);
            any = true;
        }
        if (!any) bad();
        return static_cast<int32_t>(static_cast<uint32_t>(neg ? -v : v));
    };
    for (;;) {
        if (run.i >= s.size()) return;
        char c = s[run.i];
        if (c == '}') {
            ++run.i;
            return;
        }
        if (c == ',' || c == ' ' || c == '\t' || c == '\n') {
            ++run.i;
            continue;
        }
        if (c != '%' && c != '$') bad();
        ++run.i;
        int32_t n = number();
        if (n < 0 || n >= Variables::count) bad();
        if (run.i >= s.size() || s[run.i] != ',') bad();
        ++run.i;
        if (c == '%') {
            storeUnclamped(e, n, number());
            continue;
        }
        std::string text;
        while (run.i < s.size() && s[run.i] != ',' && s[run.i] != '}') {
            size_t k = (lead(s[run.i]) && run.i + 1 < s.size()) ? 2 : 1;
            text.append(s, run.i, k);
            run.i += k;
        }
        storeText(e, n, std::move(text));
    }
}

// `(` base `/` ruby `)`. Returns false when the markup is incomplete (the `(` is then dropped).
bool beginRuby(Engine& e, Run& run) {
    const std::string& s = run.s;
    size_t slash = std::string::npos, close = std::string::npos;
    for (size_t k = run.i; k < s.size(); k += (lead(s[k]) && k + 1 < s.size()) ? 2 : 1) {
        if (s[k] == '/' && slash == std::string::npos) slash = k;
        else if (s[k] == ')' && slash != std::string::npos) {
            close = k;
            break;
        }
    }
    if (close == std::string::npos) return false;
    TextPage& t = e.text;
    const TextWindow& w = t.window;
    int b = static_cast<int>((slash - run.i) / 2);
    int r = static_cast<int>((close - slash - 1) / 2);
    if (w.vertical) {
        int length = r * run.rubyH;
        run.rubyExcess = std::max(0, length - b * w.glyphH);
        run.rubyStartX = run.x;
        run.rubyStartY = run.y;
        run.y += run.rubyExcess / 2;
    } else {
        int width = r * run.rubyW;
        int limit = w.originX + w.pitchX * w.columns;
        if (width > b * w.pitchX) {
            if (run.x + w.pitchX + width >= limit) wrapLine(e, run);
            run.rubyExcess = width - b * w.glyphW;
        } else {
            if (run.x + w.pitchX * (b + 1) >= limit) wrapLine(e, run);
            run.rubyExcess = 0;
        }
        run.rubyStartX = run.x;
        run.rubyStartY = run.y;
        run.x += run.rubyExcess / 2;
    }
    run.rubyText.assign(s, slash + 1, close - slash - 1);
    run.rubyBase = b;
    run.inRubyBase = true;
    appendToPage(e, "(", 1);
    return true;
}

// `/` inside ruby: the base is done; the ruby text is skipped up to `)`, where the ruby is drawn.
void endRuby(Engine& e, Run& run) {
    TextPage& t = e.text;
    const TextWindow& w = t.window;
    const std::string& s = run.s;
    size_t close = s.find(')', run.i);
    appendToPage(e, "/", 1);
    appendToPage(e, run.rubyText.data(), run.rubyText.size());
    appendToPage(e, ")", 1);
    run.i = close + 1;
    run.inRubyBase = false;
    // The span runs along the line: over the base characters and the excess.
    run.rubySpan = run.rubyExcess + run.rubyBase * (w.vertical ? w.pitchY : w.pitchX);
    t.column += run.rubyExcess / std::max(w.pitchX, 1);
    if (w.vertical) run.y += run.rubyExcess - run.rubyExcess / 2;
    else run.x += run.rubyExcess - run.rubyExcess / 2;
    drawRuby(e, run);
}

// `!s`, `!d`, `!w`.
void bang(Engine& e, Run& run) {
    const std::string& s = run.s;
    char kind = run.i < s.size() ? s[run.i] : '\0';
    if (kind != 's' && kind != 'd' && kind != 'w') return;  // the `!` alone is dropped
    ++run.i;
    if (kind == 's' && run.i < s.size() && s[run.i] == 'd') {
        ++run.i;
        int32_t v;
        e.text.style.speed = textSpeedSlider(e, v) ? v : -1;
        return;
    }
    int64_t n = 0;
    while (run.i < s.size() && s[run.i] >= '0' && s[run.i] <= '9') n = std::min<int64_t>(n * 10 + (s[run.i++] - '0'), INT32_MAX);
    if (kind == 's') e.text.style.speed = static_cast<int32_t>(n);
    else textDelay(e, static_cast<int32_t>(n), kind == 'd');
}

bool hexDigits(const std::string& s, size_t i) {
    if (i + 6 > s.size()) return false;
    for (size_t k = i; k < i + 6; ++k)
        if (!std::isxdigit(static_cast<unsigned char>(s[k]))) return false;
    return true;
}

// Start of displayText: ruby space, direction, the window. Returns false when nothing can be drawn.
bool beginDisplay(Engine& e, Run& run) {
    TextPage& t = e.text;
    TextWindow& w = t.window;
    ensureLayer(e);
    run.rubyW = t.ruby.width == -1 ? w.glyphW / 2 : t.ruby.width;
    run.rubyH = t.ruby.height == -1 ? w.glyphH / 2 : t.ruby.height;
    run.rubySpace = !e.exec.englishMode &&
                    (t.ruby.mode == 1 || (t.ruby.mode == 2 && run.s.find('(') != std::string::npos));
    if (t.column == 0 && t.line == 0) w.vertical = w.verticalPending;
    applyMenuFont(e);
    if (w.currentFont.empty()) w.currentFont = w.pageFont;
    if (e.debug.placeTitle) showPlaceInTitle(e);
    if (clampedWindowRect(e).empty()) return false;
    showMessageWindow(e);
    run.instant = instantSpeed(e);
    run.colour = styleColour(t.style);
    placeAtCursor(e, run, false);
    return true;
}

Flow step(Engine& e, Run& run) {
    const std::string& s = run.s;
    char c = s[run.i];
    bool english = e.exec.englishMode;
    if (english) {
        if (c == '_' && run.i + 1 < s.size() && (s[run.i + 1] == '@' || s[run.i + 1] == '\\')) ++run.i;
        else if (c == '@' || c == '\\') {
            ++run.i;
            return handleWait(e, run, c == '\\');
        }
        return drawCell(e, run);
    }
    switch (c) {
    case '\t': case ' ':
        ++run.i;
        return Flow::Continue;
    case '!':
        ++run.i;
        bang(e, run);
        return textWaitInterrupted(e) ? Flow::Return : Flow::Continue;
    case '#':
        if (!hexDigits(s, run.i + 1)) fatalScriptError(e, "構文エラー", "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
        {
            int32_t v = std::stoi(s.substr(run.i + 1, 6), nullptr, 16);
            e.text.style.red = (v >> 16) & 0xFF;
            e.text.style.green = (v >> 8) & 0xFF;
            e.text.style.blue = v & 0xFF;
            if (!run.inButton) run.colour = styleColour(e.text.style);
        }
        run.i += 7;
        return Flow::Continue;
    case '&': {
        ++run.i;
        int64_t n = 0;
        bool any = false;
        while (run.i < s.size() && s[run.i] >= '0' && s[run.i] <= '9') {
            n = std::min<int64_t>(n * 10 + (s[run.i++] - '0'), 1000);
            any = true;
        }
        if (!any || n > 255) fatalScriptError(e, "エラー", "表示文中の&の色番号は0-255です。");
        int32_t v = e.text.style.palette[size_t(n)];
        e.text.style.red = (v >> 16) & 0xFF;
        e.text.style.green = (v >> 8) & 0xFF;
        e.text.style.blue = v & 0xFF;
        if (!run.inButton) run.colour = styleColour(e.text.style);
        return Flow::Continue;
    }
    case '(':
        ++run.i;
        beginRuby(e, run);
        return Flow::Continue;
    case '/':
        if (run.inRubyBase) {
            endRuby(e, run);
            return Flow::Continue;
        }
        if (run.i + 1 != s.size()) fatalScriptError(e, "エラー", "表示文中の、/の次は改行文字でなければなりません。");
        run.noFinalNewLine = true;
        ++run.i;
        return Flow::Continue;
    case '<':
        ++run.i;
        beginButton(e, run);
        return Flow::Continue;
    case '>':
        ++run.i;
        endButton(e, run);
        return Flow::Continue;
    case '{':
        ++run.i;
        braces(e, run);
        return Flow::Continue;
    case '@': case '\\':
        ++run.i;
        return handleWait(e, run, c == '\\');
    case '_':
        ++run.i;
        if (run.i < s.size() && (s[run.i] == '@' || s[run.i] == '\\')) ++run.i;
        else run.noClickStr = true;
        return Flow::Continue;
    default:
        return drawCell(e, run);
    }
}

}  // namespace

void newLine(Engine& e) {
    TextPage& t = e.text;
    t.column = 0;
    ++t.line;
    appendToPage(e, "\n", 1);
    if (t.line >= linesPerPage(t.window)) fatalScriptError(e, "エラー", "文字が枠をはみ出してしまいました。");
}

void newPage(Engine& e) {
    TextPage& t = e.text;
    t.column = t.line = 0;
    t.pageStart = true;  // the next statement takes the save point
    t.buttons.count = 0;
    t.buttons.records.clear();
    t.buttons.nextNumber = t.buttons.startNumber;
    t.flags.pageSkip = false;
    ensureLayer(e);
    clearLayer(e);
    t.window.currentFont = t.window.pageFont;
    if (t.window.shown) {
        Rect r{t.window.left, t.window.top, t.window.right + 2, t.window.bottom + 2};
        recomposeArea(e, r);
        showArea(e, r, false);
    }
}

void displayText(Engine& e, const std::string& text) {
    // The string ends at its first NUL, as the script's lines do.
    std::string s(text.c_str());
    // Automatic mode waits in proportion to the characters of the last display string.
    e.input.lastDisplayChars = 0;
    for (size_t i = 0; i < s.size(); i += sjisCharLength(s, i)) ++e.input.lastDisplayChars;
    Run run{s};
    // A wait handed back by the textgosub routine's return: the line goes on after it unless the
    // wait stood at the end of its script line.
    bool handedBack = e.text.flags.waitWithoutHandOver;
    // Cut behind a wait inside its script line: the rest of the line follows on the same line.
    bool lineContinues = e.exec.lineContinues;
    e.exec.lineContinues = false;
    if (!beginDisplay(e, run)) return;
    while (run.i < s.size()) {
        if (step(e, run) == Flow::Return) return;
    }
    if (run.wrapPending && !run.pageEnded && !run.noFinalNewLine) {
        run.wrapPending = false;
        wrapLine(e, run);  // the full last line: the line end runs off the window
    }
    if ((handedBack && !e.exec.atLineEnd) || lineContinues) run.noFinalNewLine = true;
    if (!run.noFinalNewLine && e.text.column != 0 && !run.pageEnded) newLine(e);
    if (run.instant) showWholeWindow(e);
}

void initTextTables(Engine& e) {
    TextPage& t = e.text;
    t.window = TextWindow{};
    t.window.right = e.screen.screenWidth;
    t.window.bottom = e.screen.screenHeight;
    t.window.defaultFont = sj("ＭＳ ゴシック");
    t.window.pageFont = t.window.currentFont = t.window.defaultFont;
    t.style = TextStyle{};
    t.kinsoku = KinsokuRules{};
    t.kinsoku.noStart = sj("、。，．・？！゛゜ヽヾゝゞ々ー）］｝」』");
    t.kinsoku.noEnd = sj("（［｛「『");
    t.clickStr = ClickStr{};
    t.ruby = RubyStyle{};
    t.buttons = TextButtons{};
    t.maxPages = 16;
    t.view = BacklogView{};
    resetText(e);
    t.defaultsTaken = false;  // the first reset after the definition block records its settings
}

void resetText(Engine& e) {
    TextPage& t = e.text;
    // The window and speeds return to what the definition block set up (the built-in values when
    // it set nothing): the first reset after the block records them.
    if (!t.defaultsTaken) {
        t.defaultWindow = t.window;
        t.defaultStyle = t.style;
        t.defaultsTaken = true;
    }
    t.window = t.defaultWindow;
    t.window.shown = t.window.composed = false;
    t.window.textMode = 1;
    t.window.bold = t.window.shadow = true;
    t.window.currentFont = t.window.pageFont;
    t.style.red = t.defaultStyle.red;
    t.style.green = t.defaultStyle.green;
    t.style.blue = t.defaultStyle.blue;
    t.style.speed = t.defaultStyle.speed;
    t.style.indent = 0;
    bool clickSkipPage = t.flags.clickSkipPage;  // a setting of the definition block, kept
    t.flags = PageFlags{};
    t.flags.clickSkipPage = clickSkipPage;
    t.buttons.records.clear();
    t.buttons.count = 0;
    t.buttons.nextNumber = t.buttons.startNumber;
    t.column = t.line = 0;
    clearBacklog(e);
    t.logging = true;
    t.pageStart = true;
    ensureLayer(e);
    clearLayer(e);
}
