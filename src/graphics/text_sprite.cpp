// Text sprites: pictures made from a string. The picture has one cell per colour; each cell holds
// the text drawn in that colour on black (premultiplied by coverage) beside its mask (the text in
// black on white). The image tag ":s" and the strsp/logsp commands make them.
#include <algorithm>

#include "graphics/graphics.h"
#include "core/sjis.h"
#include "script/reader.h"
#include "script/variables.h"
#include "engine/engine.h"
#include "graphics/glyph_drawing.h"
#include "platform/memory_budget.h"

namespace {

// Beyond this a text sprite is a script's mistake, not a picture (it would exhaust memory).
constexpr int64_t maxTextSpritePixels = int64_t(1) << 24;
// The most '#rrggbb' colours one tag can give, and so the most cells; a further '#' is not read as
// a colour and becomes the start of the text.
constexpr size_t maxTagColours = 11;

[[noreturn]] void tagError(Engine& e) { fatalScriptError(e, "タグエラー", "タグの指定がおかしいです。"); }

// A decimal number with an optional sign at tag[i].
int32_t signedTagNumber(const std::string& tag, size_t& i) {
    bool negative = false;
    if (i < tag.size() && (tag[i] == '+' || tag[i] == '-')) negative = tag[i++] == '-';
    int64_t v = 0;
    while (i < tag.size() && tag[i] >= '0' && tag[i] <= '9') v = std::min<int64_t>(v * 10 + (tag[i++] - '0'), INT32_MAX);
    // Digits are capped at INT32_MAX while they accumulate, so the negation cannot overflow; for
    // "-12," it returns -12 with i left on the comma, and with no digits it returns 0.
    return static_cast<int32_t>(negative ? -v : v);
}

// Stores the low three bytes of a 0x00RRGGBB value as B, G, R; points outside the surface are
// dropped, so glyphs may overhang any edge.
void putPixel(Surface& s, int x, int y, uint32_t rgb) {
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return;
    uint8_t* p = s.at(x, y);
    p[0] = static_cast<uint8_t>(rgb);
    p[1] = static_cast<uint8_t>(rgb >> 8);
    p[2] = static_cast<uint8_t>(rgb >> 16);
}

// Styles 1 and 2 draw without anti-aliasing: a pixel belongs to the character when the filtered
// coverage of the message-window glyph is at least half.
void drawSolid(const GlyphCell& cell, Surface& target, int x0, int y0, uint32_t rgb) {
    for (int j = 0; j < cell.height; ++j)
        for (int i = 0; i < cell.width; ++i)
            if (cell.coverage[size_t(j) * cell.width + i] >= 128) putPixel(target, x0 + i, y0 + j, rgb);
}

// Style 3: the glyph library fills width x height pixels of (coverage, red, green, blue).
void drawFromLibrary(Engine& e, const TextSpriteFont& f, Surface& target, const PlacedChar& c, uint32_t rgb,
                     bool maskPass) {
    int w = f.glyphW, h = f.glyphH;
    std::vector<uint32_t> pixels(size_t(w) * h, 0);
    const char character[3] = {static_cast<char>(c.first), static_cast<char>(c.second), '\0'};
    e.gfx.glyphLibrary(character, pixels.data(), w, h, int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF),
                       f.face.c_str());
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            int x = c.x + i, y = c.y + j;
            if (x < 0 || y < 0 || x >= target.width || y >= target.height) continue;
            const uint8_t* q = reinterpret_cast<const uint8_t*>(&pixels[size_t(j) * w + i]);
            uint8_t* p = target.at(x, y);
            if (maskPass) {
                // The mask pass writes only the first channel, as 255 minus byte 0, over the white
                // mask.
                p[0] = static_cast<uint8_t>(255 - q[0]);
            } else {
                // The colour pass copies bytes 3, 2 and 1 of each 32-bit result, in memory order,
                // into the B, G and R channels.
                p[0] = q[3];
                p[1] = q[2];
                p[2] = q[1];
            }
        }
}

void drawCharacter(Engine& e, const TextSpriteFont& f, Surface& target, const PlacedChar& c, uint32_t rgb,
                   bool maskPass) {
    // The library path needs style 3, a loaded library and a glyph size of 1 to 2048 on each side;
    // a style 3 font failing any of these falls through to the anti-aliased path at the end.
    if (f.style == 3 && e.gfx.glyphLibrary && f.glyphW > 0 && f.glyphH > 0 && f.glyphW <= 2048 && f.glyphH <= 2048) {
        drawFromLibrary(e, f, target, c, rgb, maskPass);
        return;
    }
    if (f.style == 1 || f.style == 2) {
        GlyphRequest rq;
        rq.first = c.first;
        rq.second = c.second;
        rq.width = f.glyphW;
        rq.height = f.glyphH;
        rq.bold = f.bold;
        rq.face = f.face;
        // Both solid styles draw the message window's cached glyph cell for this character, size,
        // weight and face.
        const GlyphCell& cell = e.text.glyphs.cell(rq);
        if (f.style == 1) {
            drawSolid(cell, target, c.x, c.y, rgb);
            return;
        }
        // Style 2 stamps the glyph in black at the four neighbours of (1, 1), then in colour at
        // (1, 1): a one-pixel black outline, with the character shifted one pixel right and down.
        static const int outline[4][2] = {{1, 0}, {0, 1}, {2, 1}, {1, 2}};
        for (const auto& o : outline) drawSolid(cell, target, c.x + o[0], c.y + o[1], 0);
        drawSolid(cell, target, c.x + 1, c.y + 1, rgb);
        return;
    }
    // Style 0 (and style 3 while no glyph library is loaded): the message window's anti-aliased glyphs.
    StringStyle st;
    st.glyphW = f.glyphW;
    st.glyphH = f.glyphH;
    st.advance = f.advance;
    st.bold = f.bold;
    st.shadow = f.shadow;
    st.face = f.face;
    const char pair[2] = {static_cast<char>(c.first), static_cast<char>(c.second)};
    drawStringToSurface(e.text.glyphs, target, c.x, c.y, std::string(pair, 2), st, rgb);
}

}  // namespace

// Sprite-font metrics apply when one is set, else the message window's; the style always comes
// from the window's glyph mode, and an empty current font falls back to the page font.
TextSpriteFont textSpriteFont(Engine& e) {
    TextSpriteFont f;
    const SpriteFont& sf = e.gfx.spriteFont;
    const TextWindow& w = e.text.window;
    if (sf.set) {
        f.glyphW = sf.glyphW;
        f.glyphH = sf.glyphH;
        f.advance = sf.advanceX;
        f.lineAdvance = sf.advanceY;
        f.bold = sf.bold;
        f.shadow = sf.shadow;
        f.face = sf.face;
    } else {
        f.glyphW = w.glyphW;
        f.glyphH = w.glyphH;
        f.advance = w.pitchX;
        f.lineAdvance = w.pitchY;
        f.bold = w.bold;
        f.shadow = w.shadow;
        f.face = w.currentFont.empty() ? w.pageFont : w.currentFont;
    }
    f.style = w.glyphMode;
    return f;
}

// Builds the cells side by side in s.dib: each cell is 2 * visibleWidth wide, with its colour half
// on the left and the shared mask on the right; characters with rgb < 0 take that cell's colour.
void paintTextPicture(Engine& e, ImageSurface& s, int64_t visibleWidth, int64_t height,
                      const std::vector<int32_t>& colours, const std::vector<PlacedChar>& chars,
                      const TextSpriteFont& f) {
    s.premultiplied = true;
    s.mode = ModeAlpha;
    s.animMode = AnimNone;
    s.cellDelay = 0xFFFFFF;
    s.currentCell = 0;
    s.animStart = e.platform.nowMs();
    // There is at least one cell even with no colours, and these fields are set before the early
    // return, so an empty picture still has them.
    s.cellCount = std::max<int32_t>(1, static_cast<int32_t>(colours.size()));
    if (visibleWidth <= 0 || height <= 0) return;  // nothing to show: the picture stays empty
    int64_t cells = s.cellCount;
    // The whole picture, both halves of every cell, may hold at most 2^24 pixels; for example 11
    // cells of 200 x 24 need 105600.
    if (visibleWidth > maxTextSpritePixels || height > maxTextSpritePixels ||
        visibleWidth * 2 * cells * height > maxTextSpritePixels)
        fatalScriptError(e, "エラー", "文字スプライトが大きすぎます。");
    int vw = static_cast<int>(visibleWidth), h = static_cast<int>(height);
    // Reserves room for the mask and colour surfaces and for the final picture before any of them
    // is allocated.
    claimMemory(static_cast<size_t>(Surface::strideFor(vw, 24)) * static_cast<size_t>(h) * 2 +
                static_cast<size_t>(Surface::strideFor(vw * 2 * s.cellCount, 24)) * static_cast<size_t>(h));
    Surface mask, colour;
    mask.create(vw, h);
    mask.fill(255, 255, 255);
    // The mask is drawn once, black text on white, and copied into every cell.
    for (const PlacedChar& c : chars) drawCharacter(e, f, mask, c, 0, true);
    colour.create(vw, h);
    s.dib.create(vw * 2 * s.cellCount, h);
    for (int cell = 0; cell < s.cellCount; ++cell) {
        colour.fill(0, 0, 0);
        uint32_t base = static_cast<uint32_t>(colours[size_t(cell)]) & 0xFFFFFF;
        for (const PlacedChar& c : chars)
            drawCharacter(e, f, colour, c, c.rgb < 0 ? base : static_cast<uint32_t>(c.rgb), false);
        // With visibleWidth 40, cell 1 gets its colour at x 80 and its mask at x 120.
        blit(colour, 0, 0, s.dib, cell * 2 * vw, 0, vw, h);
        blit(mask, 0, 0, s.dib, cell * 2 * vw + vw, 0, vw, h);
    }
}

// i indexes the tag where the text-sprite options begin: an optional '/w,h,pitch[,style];' or a
// lone ';', then one or more '#rrggbb', then the text or '$n' for string variable n.
void loadTextSpriteTag(Engine& e, ImageSurface& s, const std::string& tag, size_t i) {
    TextSpriteFont f = textSpriteFont(e);
    if (i < tag.size() && tag[i] == '/') {
        ++i;
        int32_t w = signedTagNumber(tag, i);
        if (i >= tag.size() || tag[i] != ',') tagError(e);
        ++i;
        int32_t h = signedTagNumber(tag, i);
        if (i >= tag.size() || tag[i] != ',') tagError(e);
        ++i;
        int32_t pitch = signedTagNumber(tag, i);
        if (i < tag.size() && tag[i] == ',') {
            ++i;
            f.style = signedTagNumber(tag, i);
        }
        if (i >= tag.size() || tag[i] != ';') tagError(e);
        ++i;
        f.glyphW = w;
        f.glyphH = h;
        // The advance is the glyph width plus the pitch, clamped to int32; '/24,24,2;' gives 26.
        f.advance = static_cast<int32_t>(std::clamp<int64_t>(int64_t(w) + pitch, INT32_MIN, INT32_MAX));
    } else if (i < tag.size() && tag[i] == ';') {
        ++i;
    }
    std::vector<int32_t> colours;
    while (i < tag.size() && tag[i] == '#' && colours.size() < maxTagColours) {
        colours.push_back(readColour(e, tag.c_str() + i + 1));
        // i always moves seven bytes, the '#' and six digits.
        i += 7;
    }
    if (colours.empty()) fatalScriptError(e, "エラー", "画像タグ:sの次は色指定#rrggbbです。");
    std::string text = tag.substr(std::min(i, tag.size()));
    // '$' followed by digits names a string variable, checked by checkedVariableNumber; with no
    // digits it selects variable 0.
    if (!text.empty() && text[0] == '$') {
        size_t k = 1;
        int64_t n = 0;
        while (k < text.size() && text[k] >= '0' && text[k] <= '9') n = std::min<int64_t>(n * 10 + (text[k++] - '0'), INT32_MAX);
        text = e.vars.str[static_cast<size_t>(checkedVariableNumber(e, static_cast<int32_t>(n)))];
    }
    text = text.c_str();  // the text ends at its first NUL

    std::vector<PlacedChar> chars;
    int64_t k = 0;
    for (size_t j = 0; j < text.size();) {
        // Blanks are skipped and take no position, though the width below still counts their
        // bytes.
        if (text[j] == ' ' || text[j] == '\t') {
            ++j;
            continue;
        }
        // Every character is taken as two bytes, so a lone final byte ends the text.
        if (j + 1 >= text.size()) break;
        // All characters sit on one line at x = k * advance, clamped to half the int range so
        // later x + i sums cannot overflow.
        chars.push_back({static_cast<int>(std::clamp<int64_t>(k * f.advance, INT32_MIN / 2, INT32_MAX / 2)), 0,
                         static_cast<uint8_t>(text[j]), static_cast<uint8_t>(text[j + 1]), -1});
        ++k;
        j += 2;
    }
    // The width is half the text's bytes times the advance, plus any glyph overhang past the last
    // advance, plus one for a shadow; three characters at advance 26 with glyph width 24 give 78,
    // or 79 with a shadow.
    int64_t width = int64_t(text.size()) * f.advance / 2 + std::max<int64_t>(0, int64_t(f.glyphW) - f.advance) +
                    (f.shadow ? 1 : 0);
    paintTextPicture(e, s, width, f.glyphH, colours, chars, f);
}

namespace {

// Whether the two bytes at p are one of the full-width characters of list.
bool listHas(const std::string& list, const char* p) {
    // Steps one character at a time, two bytes after a lead byte, so a match is only tried where a
    // character of list starts.
    for (size_t i = 0; i + 1 < list.size(); i += isSjisLead(static_cast<unsigned char>(list[i])) ? 2 : 1)
        if (list[i] == p[0] && list[i + 1] == p[1]) return true;
    return false;
}

// The kinsoku rule of the message window: how many characters after position `from` must move to
// a new line together with the one before them.
int boundCharacters(const KinsokuRules& rules, const std::string& s, size_t from) {
    if (!rules.enabled) return 0;
    std::vector<const char*> next;
    bool inRuby = false;
    // Collects up to 64 two-byte characters within 128 bytes of from, leaving out those inside a
    // ruby reading, between '/' and ')'.
    for (size_t i = from; i < s.size() && i < from + 128 && next.size() < 64;) {
        if (isSjisLead(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) {
            if (!inRuby) next.push_back(s.data() + i);
            i += 2;
            continue;
        }
        if (s[i] == '/') inRuby = true;
        else if (s[i] == ')') inRuby = false;
        ++i;
    }
    size_t k = 0;
    // k counts the leading pairs that may not be split, where next[k] may not end a line or
    // next[k+1] may not start one; it stops at the first pair that may split.
    while (next.size() - k >= 2) {
        if (listHas(rules.noEnd, next[k]) || listHas(rules.noStart, next[k + 1])) ++k;
        else break;
    }
    return static_cast<int>(k);
}

}  // namespace

// Lays the text into a grid of columns by rows and places each character by the font's advances.
// Markup is consumed without taking a position, and characters on lines past rows are counted but
// not emitted.
std::vector<PlacedChar> layOutTextBlock(Engine& e, const std::string& text, const TextSpriteFont& f, int32_t columns,
                                        int32_t rows) {
    std::vector<PlacedChar> out;
    const std::string s = text.c_str();
    int64_t column = 0, line = 0;
    // -1 means the cell colour; '#' and '&' set a colour that lasts for every later character.
    int32_t rgb = -1;
    bool inRuby = false, inRubyText = false;
    bool wrapNext = false;  // the line is full, or kinsoku sends the next character to a new line
    auto isLead = [&](size_t i) { return isSjisLead(static_cast<unsigned char>(s[i])) && i + 1 < s.size(); };
    auto skipDigits = [&](size_t& i) {
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    };
    for (size_t i = 0; i < s.size();) {
        char c = s[i];
        if (inRubyText) {
            // The reading of a ruby pair is not drawn in a text sprite; its base is.
            if (c == ')') inRubyText = false;
            i += isLead(i) ? 2 : 1;
            continue;
        }
        switch (c) {
        case '\n':
            // Clearing wrapNext keeps a pending wrap from adding a second new line after this
            // explicit one.
            wrapNext = false;
            column = 0;
            ++line;
            ++i;
            continue;
        case ' ': case '\t': case '@': case '\\': case '_': case '>': case ')':
            ++i;
            continue;
        case '/':
            if (inRuby) inRubyText = true;
            inRuby = false;
            ++i;
            continue;
        case '(':
            // A ruby group starts only when both '/' and ')' occur somewhere from here on;
            // otherwise '(' is simply skipped.
            inRuby = s.find('/', i) != std::string::npos && s.find(')', i) != std::string::npos;
            ++i;
            continue;
        case '!':
            ++i;
            // '!s', '!d', '!w' and '!sd', each with optional digits, are skipped; a '!' followed
            // by anything else is dropped alone.
            if (i < s.size() && (s[i] == 's' || s[i] == 'd' || s[i] == 'w')) {
                ++i;
                if (i < s.size() && s[i - 1] == 's' && s[i] == 'd') ++i;
                skipDigits(i);
            }
            continue;
        case '<':
            ++i;
            skipDigits(i);
            continue;
        case '{': {
            // Everything through the closing '}' is skipped, or the rest of the text when there is
            // none.
            size_t close = s.find('}', i);
            i = close == std::string::npos ? s.size() : close + 1;
            continue;
        }
        case '#':
            rgb = readColour(e, s.c_str() + i + 1);
            i += 7;
            continue;
        case '&': {
            size_t start = ++i;
            int64_t n = 0;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') n = std::min<int64_t>(n * 10 + (s[i++] - '0'), 1000);
            // The number is capped at 1000 while it is read, so it cannot overflow, and must then
            // be 0 to 255; an '&' with no digits is also an error.
            if (i == start || n > 255) fatalScriptError(e, "エラー", "表示文中の&の色番号は0-255です。");
            rgb = e.text.style.palette[size_t(n)] & 0xFFFFFF;
            continue;
        }
        default:
            break;
        }
        if (i + 1 >= s.size()) break;
        if (wrapNext) {
            wrapNext = false;
            column = 0;
            ++line;
        }
        // Lines from rows onward are not emitted but still advance column and line.
        if (line < rows) {
            auto at = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
            out.push_back({at(column * f.advance), at(line * f.lineAdvance), static_cast<uint8_t>(s[i]),
                           static_cast<uint8_t>(s[i + 1]), rgb});
        }
        ++column;
        i += 2;
        // Wraps when the characters that must stay together would not fit: with 10 columns,
        // reaching column 9 with boundCharacters 1 gives 10 > 9, so the next character starts a
        // new line together with the one after it.
        wrapNext = column + boundCharacters(e.text.kinsoku, s, i) > int64_t(columns) - 1;
    }
    return out;
}
