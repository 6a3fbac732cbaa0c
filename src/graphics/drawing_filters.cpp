// The screen filters' commands (monocro, nega) and the bars and numbers that composition draws over
// the filtered scene (bar, prnum and their clearing commands).
#include <algorithm>
#include <cstdio>

#include "core/sjis.h"
#include "engine/engine.h"
#include "graphics/drawing.h"
#include "graphics/glyph_drawing.h"
#include "graphics/graphics.h"
#include "script/dispatch.h"
#include "script/reader.h"

namespace {

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The colour is taken from the script text itself: `#rrggbb` or the word `off`.
void cmdMonocro(Engine& e) {
    Graphics& g = e.gfx;
    skipBlanks(e);
    const char* p = e.src.at(e.src.scriptPos);
    if (p[0] == '#' && std::all_of(p + 1, p + 7, isHexDigit)) {
        int32_t rgb = readColourArgument(e);
        g.monochrome = true;
        g.monoR = (rgb >> 16) & 0xFF;
        g.monoG = (rgb >> 8) & 0xFF;
        g.monoB = rgb & 0xFF;
    } else if (p[0] != '#' && readToken(e) == "off") {
        g.monochrome = false;
    } else {
        fatalScriptError(e, "構文エラー", "monocro命令の次は#rrggbbで色指定、もしくは、offでモノクロ指定を解除、です。");
    }
    markScreenDirty(e);
}

void cmdNega(Engine& e) {
    e.gfx.negative = readNumericArgument(e);
    markScreenDirty(e);
}

// Numbers outside the tables name no bar and no number: the command is read and changes nothing.
bool inTable(int32_t n) { return n >= 0 && n < Graphics::barCount; }

void cmdBar(Engine& e) {
    int32_t v[7];
    for (int i = 0; i < 7; ++i) {
        if (i) expectComma(e);
        v[i] = readNumericArgument(e);
    }
    expectComma(e);
    int32_t rgb = readColourArgument(e);
    if (!inTable(v[0])) return;
    Bar& b = e.gfx.bars[static_cast<size_t>(v[0])];
    if (b.x != -1) markArea(e, b.x, b.y, int64_t(b.x) + b.width, int64_t(b.y) + b.height);
    b = {v[1], v[2], v[3], v[4], v[5], v[6], rgb};
    markArea(e, b.x, b.y, int64_t(b.x) + b.width, int64_t(b.y) + b.height);
}

void cmdPrnum(Engine& e) {
    int32_t v[6];
    for (int i = 0; i < 6; ++i) {
        if (i) expectComma(e);
        v[i] = readNumericArgument(e);
    }
    expectComma(e);
    int32_t rgb = readColourArgument(e);
    if (!inTable(v[0])) return;
    NumberDisplay& n = e.gfx.numbers[static_cast<size_t>(v[0])];
    if (n.x != -1) markArea(e, n.x, n.y, n.x + 3 * int64_t(n.charWidth), int64_t(n.y) + n.charHeight);
    n = {v[1], v[2], v[3], v[4], v[5], rgb};
    markArea(e, n.x, n.y, n.x + 3 * int64_t(n.charWidth), int64_t(n.y) + n.charHeight);
}

void cmdBarclear(Engine& e) { e.gfx.bars.fill(Bar{}); }
void cmdPrnumclear(Engine& e) { e.gfx.numbers.fill(NumberDisplay{}); }

bool meets(const Rect& r, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    return left <= r.right && right >= r.left && top <= r.bottom && bottom >= r.top;
}

void drawBar(Surface& scene, const Rect& r, const Bar& b) {
    if (b.maximum == 0) return;  // no share of nothing: nothing to draw
    int64_t drawn = int64_t(b.width) * b.value / b.maximum;
    if (drawn <= 0) return;
    int64_t left = std::max<int64_t>(b.x, r.left), top = std::max<int64_t>(b.y, r.top);
    int64_t right = std::min<int64_t>(b.x + drawn, int64_t(r.right) + 1);
    int64_t bottom = std::min<int64_t>(int64_t(b.y) + b.height, int64_t(r.bottom) + 1);
    if (left >= right || top >= bottom) return;
    uint32_t bgr = uint32_t(b.rgb & 0xFF) << 16 | (b.rgb & 0xFF00) | ((b.rgb >> 16) & 0xFF);
    scene.fillRect(int(left), int(top), int(right), int(bottom), bgr);
}

// One cell's coverage over the scene inside r: d·(255 − cov)/255 + colour·cov/255 per channel.
void blendCoverage(Surface& scene, const Rect& r, const GlyphCell& cell, int64_t x0, int64_t y0, int32_t rgb) {
    const auto& T = blendTable().t;
    const uint8_t colour[3] = {uint8_t(rgb & 0xFF), uint8_t((rgb >> 8) & 0xFF), uint8_t((rgb >> 16) & 0xFF)};
    int64_t left = std::max<int64_t>(x0, r.left), right = std::min<int64_t>(x0 + cell.width - 1, r.right);
    int64_t top = std::max<int64_t>(y0, r.top), bottom = std::min<int64_t>(y0 + cell.height - 1, r.bottom);
    for (int64_t y = top; y <= bottom; ++y) {
        const uint8_t* cov = cell.coverage.data() + (y - y0) * cell.width;
        uint8_t* p = scene.at(int(left), int(y));
        for (int64_t x = left; x <= right; ++x, p += 3) {
            uint8_t a = cov[x - x0];
            if (!a) continue;
            for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::min(255, T[255 - a][p[k]] + T[a][colour[k]]));
        }
    }
}

// "%3d" in a fixed-pitch face at three times the size, reduced by the 1-2-1 filter: the glyph code
// renders two characters to a cell of twice the character width.
void drawNumber(Engine& e, const Rect& r, const NumberDisplay& n) {
    // Cells larger than any screen draw nothing, as the glyph code does with them.
    if (n.charWidth <= 0 || n.charHeight <= 0 || n.charWidth > 4096 || n.charHeight > 4096) return;
    char text[16];
    std::snprintf(text, sizeof text, "%3d", n.value);
    GlyphRequest rq;
    rq.width = 2 * n.charWidth;
    rq.height = n.charHeight;
    rq.face = sj("ＭＳ ゴシック");
    for (size_t i = 0; text[i]; i += 2) {
        rq.first = static_cast<uint8_t>(text[i]);
        rq.second = static_cast<uint8_t>(text[i + 1]);
        int64_t x = n.x + int64_t(i) * n.charWidth;
        if (rq.first == ' ' && (rq.second == ' ' || rq.second == 0)) continue;
        blendCoverage(e.gfx.scene, r, e.text.glyphs.cell(rq), x, n.y, n.rgb);
        if (!text[i + 1]) break;
    }
}

}  // namespace

void drawBarsAndNumbers(Engine& e, const Rect& r) {
    Graphics& g = e.gfx;
    for (const Bar& b : g.bars)
        if (b.x != -1 && meets(r, b.x, b.y, int64_t(b.x) + b.width, int64_t(b.y) + b.height)) drawBar(g.scene, r, b);
    for (const NumberDisplay& n : g.numbers)
        if (n.x != -1 && meets(r, n.x, n.y, n.x + 3 * int64_t(n.charWidth), int64_t(n.y) + n.charHeight))
            drawNumber(e, r, n);
}

void registerFilterCommands(CommandTable& t) {
    t.add("monocro", cmdMonocro);
    t.add("nega", cmdNega);
    t.add("bar", cmdBar);
    t.add("barclear", cmdBarclear);
    t.add("prnum", cmdPrnum);
    t.add("prnumclear", cmdPrnumclear);
}
