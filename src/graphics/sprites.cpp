// Sprites: the 1000 numbered pictures, the 256 transformed (scaled and rotated) ones, their
// commands, and the sprite command string of spstr and the buttons.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/graphics.h"
#include "core/sjis.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/variables.h"
#include "engine/engine.h"
#include "sound/sound.h"

namespace {

// Range check shared by every command that takes a sprite number; with spriteCount at 1000 the
// accepted numbers run from 0 to 999, as the message says.
int32_t checkedSprite(Engine& e, int32_t n) {
    if (n < 0 || n >= Graphics::spriteCount)
        fatalSjis(e, sj("エラー"), sj("スプライト番号") + std::to_string(n) + sj("は0～999の範囲外です。"));
    return n;
}

// Same check for transformed-sprite numbers, which run from 0 to 255.
int32_t checkedTransformed(Engine& e, int32_t n) {
    if (n < 0 || n >= Graphics::transformedCount)
        fatalSjis(e, sj("エラー"), sj("スプライト２の番号") + std::to_string(n) + sj("は0～255の範囲外です。"));
    return n;
}

// Unchecked index into the sprite array; callers pass numbers that have already gone through
// checkedSprite, or loop indices inside the range.
Sprite& sprite(Engine& e, int32_t n) { return e.gfx.sprites[static_cast<size_t>(n)]; }
TransformedSprite& transformed(Engine& e, int32_t n) { return e.gfx.transformed[static_cast<size_t>(n)]; }
// An empty tag is the only mark of an unused slot: clearSprite and the 'C' handling rely on it,
// and lsp always stores a tag.
bool loaded(const Sprite& s) { return !s.tag.empty(); }

// Marks the sprite's area only while it is loaded and shown, so hidden or empty slots add nothing
// to the redraw.
void markIfVisible(Engine& e, int32_t n) {
    if (loaded(sprite(e, n)) && sprite(e, n).visible) markSprite(e, n);
}

// The tag of sprites made from text by strsp and logsp.
const std::string textSpriteTag = "bklg";

// Keeps at most the first 255 bytes of a tag; a 300-byte tag is stored as its first 255.
std::string spriteTag(const std::string& tag) { return tag.substr(0, std::min<size_t>(tag.size(), 255)); }

// Example: 200 + 100 gives 255, and 50 - 80 gives 0; the 64-bit argument lets the sum exceed int32
// range before clamping.
int32_t clampOpacity(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255)); }

// Used by lsp and lsph, with the argument order number, tag, [x, y], [opacity].
void loadSprite(Engine& e, bool visible) {
    hideWindow(e, false);
    int32_t n = checkedSprite(e, readNumericArgument(e));
    expectComma(e);
    // Marks the old picture's area before the tag is read and the slot replaced, so whatever the
    // slot showed before is redrawn.
    markIfVisible(e, n);
    std::string tag = readStringArgument(e);
    Sprite& s = sprite(e, n);
    // A tag starting with '*' takes no x and y, so the sprite keeps its earlier position.
    if (tag.empty() || tag[0] != '*') {
        expectComma(e);
        s.x = readNumericArgument(e);
        expectComma(e);
        s.y = readNumericArgument(e);
    }
    s.tag = spriteTag(tag);
    loadImageTagJpegAware(e, s.pic, s.tag);
    s.visible = visible;
    // Opacity is written only when a fourth argument follows.
    if (acceptComma(e)) s.pic.opacity = readNumericArgument(e);
    if (visible) markSprite(e, n);
}

void cmdLsp(Engine& e) { loadSprite(e, true); }
void cmdLsph(Engine& e) { loadSprite(e, false); }

void clearSprite(Engine& e, int32_t n) {
    Sprite& s = sprite(e, n);
    // Empty slots are skipped, so clearing a slot twice does nothing.
    if (!loaded(s)) return;
    // Marks the area while the picture is still in place, before the tag and picture are released.
    if (s.visible) markSprite(e, n);
    s.tag.clear();
    s.pic.release();
}

void cmdCsp(Engine& e) {
    hideWindow(e, false);
    int32_t n = readNumericArgument(e);
    // An argument of -1 clears every loaded sprite and moves each of them to (-1000, -1000).
    if (n == -1) {
        for (int32_t i = 0; i < Graphics::spriteCount; ++i) {
            if (!loaded(sprite(e, i))) continue;
            clearSprite(e, i);
            sprite(e, i).x = sprite(e, i).y = -1000;
        }
        return;
    }
    clearSprite(e, checkedSprite(e, n));
}

void cmdVsp(Engine& e) {
    hideWindow(e, false);
    int32_t n = checkedSprite(e, readNumericArgument(e));
    expectComma(e);
    bool flag = readNumericArgument(e) != 0;
    Sprite& s = sprite(e, n);
    // Nothing is marked when the slot is empty or the visibility does not change.
    if (!loaded(s) || s.visible == flag) return;
    s.visible = flag;
    markSprite(e, n);
}

void cmdCell(Engine& e) {
    int32_t n = checkedSprite(e, readNumericArgument(e));
    expectComma(e);
    Sprite& s = sprite(e, n);
    s.pic.currentCell = readNumericArgument(e);
    // Resetting the animation start time makes the animation run again from the newly chosen cell.
    s.pic.animStart = e.platform.nowMs();
    markIfVisible(e, n);
}

// msp and amsp: relative or absolute position and opacity.
void moveSprite(Engine& e, bool relative) {
    hideWindow(e, false);
    int32_t n = checkedSprite(e, readNumericArgument(e));
    Sprite& s = sprite(e, n);
    if (!loaded(s))
        fatalSjis(e, sj("エラー"), sj("定義されていないスプライト") + std::to_string(n) + sj("を使おうとしました。"));
    expectComma(e);
    int32_t x = readNumericArgument(e);
    expectComma(e);
    int32_t y = readNumericArgument(e);
    // The sprite is marked before and after the move, so both the old and new positions are
    // redrawn.
    markIfVisible(e, n);
    s.x = relative ? s.x + x : x;
    s.y = relative ? s.y + y : y;
    markIfVisible(e, n);
    if (acceptComma(e)) {
        int32_t a = readNumericArgument(e);
        // Relative opacity treats a negative, unset opacity as 255. Example: unset, plus -55,
        // gives 200. Absolute mode starts from 0, so 300 clamps to 255.
        int64_t base = relative ? (s.pic.opacity < 0 ? 255 : s.pic.opacity) : 0;
        s.pic.opacity = clampOpacity(base + a);
    }
}

void cmdMsp(Engine& e) { moveSprite(e, true); }
void cmdAmsp(Engine& e) { moveSprite(e, false); }

void cmdAllsphide(Engine& e) {
    e.gfx.allSpritesHidden = true;
    markScreenDirty(e);
}
void cmdAllspresume(Engine& e) {
    e.gfx.allSpritesHidden = false;
    markScreenDirty(e);
}
void cmdSphide(Engine& e) {
    e.gfx.hideLo = readNumericArgument(e);
    expectComma(e);
    e.gfx.hideHi = readNumericArgument(e);
    markScreenDirty(e);
}
void cmdSpresume(Engine& e) {
    // Setting lo to 9999 and hi to -9999 leaves no sprite number from 0 to 999 between them.
    e.gfx.hideLo = 9999;
    e.gfx.hideHi = -9999;
    markScreenDirty(e);
}

void cmdSpreload(Engine& e) {
    int32_t n = readNumericArgument(e);
    // An argument of -1 returns before any range check; other values must be valid sprite numbers.
    if (n == -1) return;  // the message window's picture: reloaded by the window when it has one
    Sprite& s = sprite(e, checkedSprite(e, n));
    // A text sprite has no file behind it to read again.
    if (!loaded(s) || s.tag == textSpriteTag) return;
    // The picture's own tag is cleared so it no longer matches s.tag before loading.
    s.pic.tag.clear();
    loadImageTagJpegAware(e, s.pic, s.tag);
}

void cmdGetspsize(Engine& e) {
    int32_t n = checkedSprite(e, readNumericArgument(e));
    expectComma(e);
    // w and h are the variables named by the second and third arguments. They receive the visible
    // width (one cell) and the height, and an optional fourth variable receives the cell count.
    int32_t w = readNumberVariable(e, "getspsizeの第ニ引数は数字変数です。");
    expectComma(e);
    int32_t h = readNumberVariable(e, "getspsizeの第三引数は数字変数です。");
    Sprite& s = sprite(e, n);
    storeClamped(e, w, s.pic.visibleWidth());
    storeClamped(e, h, s.pic.height());
    if (acceptComma(e)) storeClamped(e, readNumberVariable(e, "getspsizeの第四引数は数字変数です。"), s.pic.cellCount);
}

void cmdGetspmode(Engine& e) {
    int32_t var = readNumberVariable(e, "getspmodeの第一引数は数字変数です。");
    expectComma(e);
    int32_t n = checkedSprite(e, readNumericArgument(e));
    storeClamped(e, var, sprite(e, n).visible ? 1 : 0);
}

void cmdSpstr(Engine& e) { runSpriteString(e, readStringArgument(e)); }

// Recolours the key-coloured pixels of an alpha picture's first cell by a vertical gradient.
void gradation(ImageSurface& p, const int32_t c1[3], const int32_t c2[3], const int32_t key[3], int32_t maskValue) {
    // Only 24-bit pictures are changed; for anything else the command does nothing.
    Surface& d = p.dib;
    if (d.bitsPerPixel != 24) return;
    int vw = p.visibleWidth();
    // Pixels are stored blue, green, red, so key[0] (red) is compared with byte 2.
    auto isKey = [&](const uint8_t* q) { return q[2] == key[0] && q[1] == key[1] && q[0] == key[2]; };
    int first = -1, last = -1;
    // First pass: finds the first and last rows that contain a key pixel. The break stops scanning
    // a row at its first match.
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < vw; ++x)
            if (isKey(d.at(x, y))) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    // No key pixel anywhere leaves the picture unchanged.
    if (first < 0) return;
    int span = last - first;
    uint8_t mask = static_cast<uint8_t>(maskValue);
    // Rows between the first and last key rows are blended linearly. Example: first row 10, last
    // row 20, so span is 10; at k = 5 each channel is (5·c1 + 5·c2)/10, the average of the two
    // colours.
    for (int k = 0; k <= span; ++k) {
        int y = first + k;
        for (int x = 0; x < vw; ++x) {
            uint8_t* q = d.at(x, y);
            if (!isKey(q)) continue;
            int rgb[3];
            // One row only: the first colour (no division by a zero span).
            for (int c = 0; c < 3; ++c) rgb[c] = span ? ((span - k) * c1[c] + k * c2[c]) / span : c1[c];
            q[0] = static_cast<uint8_t>(rgb[2]);
            q[1] = static_cast<uint8_t>(rgb[1]);
            q[2] = static_cast<uint8_t>(rgb[0]);
            // In alpha mode the mask lies to the right of the visible width, so the recoloured
            // pixel's mask byte at x + vw is set to maskValue.
            if (p.mode == ModeAlpha && x + vw < d.width) {
                uint8_t* m = d.at(x + vw, y);
                m[0] = m[1] = m[2] = mask;
            }
        }
    }
}

void cmdSpRgbGradation(Engine& e) {
    int32_t n = readNumericArgument(e);
    // Ten arguments: the first colour's r,g,b, the second colour's r,g,b, the key colour's r,g,b,
    // then the mask value, in that order.
    int32_t v[10];
    for (int32_t& x : v) {
        expectComma(e);
        x = readNumericArgument(e);
    }
    // With -1 the arguments are still read, so the script position moves past them before
    // returning.
    if (n == -1) return;  // the message window's picture belongs to the window
    Sprite& s = sprite(e, checkedSprite(e, n));
    if (!loaded(s)) return;
    gradation(s.pic, v, v + 3, v + 6, v[9]);
    markSprite(e, n);
}

// spfont: the font of text sprites, or `clear` to use the message window's again.
void cmdSpfont(Engine& e) {
    SpriteFont& f = e.gfx.spriteFont;
    skipBlanks(e);
    // An unquoted word beginning with 'c' must be exactly `clear`; any other such word is a fatal
    // error.
    if (peek(e) == 'c') {
        if (readToken(e) != "clear") fatalScriptError(e, "エラー", "spfontの引数は、文字列もしくはclearです。");
        f.set = false;
        return;
    }
    f.face = readStringArgument(e);
    f.set = true;
    if (!acceptComma(e)) {
        // With only a face given, the size, pitch, bold and shadow settings are copied from the
        // message window.
        const TextWindow& w = e.text.window;
        f.glyphW = w.glyphW;
        f.glyphH = w.glyphH;
        f.advanceX = w.pitchX;
        f.advanceY = w.pitchY;
        f.bold = w.bold;
        f.shadow = w.shadow;
        return;
    }
    int32_t v[6];
    for (int k = 0; k < 6; ++k) {
        if (k) expectComma(e);
        v[k] = readNumericArgument(e);
    }
    f.glyphW = v[0];
    f.glyphH = v[1];
    // Advances are glyph size plus pitch. Example: 24,24,2,2 gives 26 pixels horizontally and 26
    // vertically.
    f.advanceX = v[0] + v[2];
    f.advanceY = v[1] + v[3];
    f.bold = v[4] != 0;
    f.shadow = v[5] != 0;
}

// strsp and logsp: sprite n becomes the text laid out in columns x rows, one cell per colour.
void makeTextSprite(Engine& e, bool visible) {
    hideWindow(e, false);
    int32_t n = checkedSprite(e, readNumericArgument(e));
    expectComma(e);
    std::string text = readStringArgument(e);
    int32_t v[10];  // x, y, columns, rows, width, height, pitch x, pitch y, bold, shadow
    for (int32_t& x : v) {
        expectComma(e);
        x = readNumericArgument(e);
    }
    std::vector<int32_t> colours;
    while (acceptComma(e)) colours.push_back(readColourArgument(e));
    // With no colours listed, white is used, so there is always at least one cell.
    if (colours.empty()) colours.push_back(0xFFFFFF);
    markIfVisible(e, n);
    // The message window's glyphs, in the sprite font's face when spfont chose one.
    TextSpriteFont f = textSpriteFont(e);
    f.style = 0;
    f.glyphW = v[4];
    f.glyphH = v[5];
    // Widened to 64 bits and clamped, so a huge size plus pitch cannot overflow int32.
    f.advance = static_cast<int32_t>(std::clamp<int64_t>(int64_t(v[4]) + v[6], INT32_MIN, INT32_MAX));
    f.lineAdvance = static_cast<int32_t>(std::clamp<int64_t>(int64_t(v[5]) + v[7], INT32_MIN, INT32_MAX));
    f.bold = v[8] != 0;
    f.shadow = v[9] != 0;
    int64_t columns = v[2], rows = v[3];
    // Example: 10 columns, glyph 24, pitch 2 (advance 26), with shadow: 10·26 + max(0, 24-26) + 1
    // = 261. The middle term adds the part of the last glyph that sticks out when the pitch is
    // negative.
    int64_t width = columns * f.advance + std::max<int64_t>(0, int64_t(f.glyphW) - f.advance) + (f.shadow ? 1 : 0);
    // Example: 3 rows, line advance 26, glyph height 24 give 2·26 + 24 = 76; zero rows give height
    // 0.
    int64_t height = rows > 0 ? (rows - 1) * f.lineAdvance + f.glyphH : 0;
    Sprite& s = sprite(e, n);
    s.pic.reset();
    paintTextPicture(e, s.pic, columns > 0 ? width : 0, height, colours, layOutTextBlock(e, text, f, v[2], v[3]), f);
    // Both tags are set to the text-sprite tag, so the slot counts as loaded and spreload skips
    // it.
    s.pic.tag = textSpriteTag;
    s.tag = textSpriteTag;
    s.x = v[0];
    s.y = v[1];
    s.visible = visible;
    // Marked whether shown or hidden, so the area the old picture left behind is redrawn either
    // way.
    markSprite(e, n);
}

void cmdStrsp(Engine& e) { makeTextSprite(e, true); }
void cmdStrsph(Engine& e) { makeTextSprite(e, false); }

void loadTransformed(Engine& e, bool visible, bool add) {
    hideWindow(e, false);
    int32_t n = checkedTransformed(e, readNumericArgument(e));
    TransformedSprite& t = transformed(e, n);
    // add selects additive blending in drawTransformedSprite; it is set on every load.
    t.blendAdd = add;
    expectComma(e);
    if (!t.tag.empty() && t.visible) markTransformed(e, n);
    std::string tag = readStringArgument(e);
    int32_t v[5];
    for (int32_t& x : v) {
        expectComma(e);
        x = readNumericArgument(e);
    }
    t.x = v[0];
    t.y = v[1];
    t.scaleX = v[2];
    t.scaleY = v[3];
    t.rotation = v[4];
    t.tag = spriteTag(tag);
    loadImageTagJpegAware(e, t.pic, t.tag);
    // Opacity goes back to 255 on each load unless a sixth argument gives another value.
    t.pic.opacity = 255;
    if (acceptComma(e)) t.pic.opacity = readNumericArgument(e);
    t.visible = visible;
    if (visible) markTransformed(e, n);
}

void cmdLsp2(Engine& e) { loadTransformed(e, true, false); }
void cmdLsph2(Engine& e) { loadTransformed(e, false, false); }
void cmdLsp2add(Engine& e) { loadTransformed(e, true, true); }
void cmdLsph2add(Engine& e) { loadTransformed(e, false, true); }

void clearTransformed(Engine& e, int32_t n) {
    TransformedSprite& t = transformed(e, n);
    if (t.tag.empty()) return;
    if (t.visible) markTransformed(e, n);
    t.tag.clear();
    t.pic.release();
}

void cmdCsp2(Engine& e) {
    hideWindow(e, false);
    int32_t n = readNumericArgument(e);
    // Like csp -1: every loaded transformed sprite is cleared and moved to (-1000, -1000).
    if (n == -1) {
        for (int32_t i = 0; i < Graphics::transformedCount; ++i) {
            if (transformed(e, i).tag.empty()) continue;
            clearTransformed(e, i);
            transformed(e, i).x = transformed(e, i).y = -1000;
        }
        return;
    }
    clearTransformed(e, checkedTransformed(e, n));
}

void cmdVsp2(Engine& e) {
    hideWindow(e, false);
    int32_t n = checkedTransformed(e, readNumericArgument(e));
    expectComma(e);
    bool flag = readNumericArgument(e) != 0;
    TransformedSprite& t = transformed(e, n);
    if (t.tag.empty() || t.visible == flag) return;
    t.visible = flag;
    markTransformed(e, n);
}

void moveTransformed(Engine& e, bool relative) {
    hideWindow(e, false);
    int32_t n = checkedTransformed(e, readNumericArgument(e));
    TransformedSprite& t = transformed(e, n);
    if (t.tag.empty())
        fatalSjis(e, sj("エラー"), sj("定義されていないスプライト２") + std::to_string(n) + sj("を使おうとしました。"));
    int32_t v[5];
    for (int32_t& x : v) {
        expectComma(e);
        x = readNumericArgument(e);
    }
    if (t.visible) markTransformed(e, n);
    // The five values update x, y, the two scales and the rotation together, as offsets or as new
    // values.
    int32_t* fields[5] = {&t.x, &t.y, &t.scaleX, &t.scaleY, &t.rotation};
    for (int i = 0; i < 5; ++i) *fields[i] = relative ? *fields[i] + v[i] : v[i];
    // Brings the rotation back into 0..359 with one step. Example: 350 + 30 = 380 becomes 20.
    if (t.rotation >= 360) t.rotation -= 360;
    else if (t.rotation < 0) t.rotation += 360;
    if (t.visible) markTransformed(e, n);
    if (acceptComma(e)) {
        int32_t a = readNumericArgument(e);
        // Same opacity rule as moveSprite: an unset value counts as 255 in relative mode.
        int64_t base = relative ? (t.pic.opacity < 0 ? 255 : t.pic.opacity) : 0;
        t.pic.opacity = clampOpacity(base + a);
    }
}

void cmdMsp2(Engine& e) { moveTransformed(e, true); }
void cmdAmsp2(Engine& e) { moveTransformed(e, false); }

void cmdAllsp2hide(Engine& e) {
    e.gfx.allTransformedHidden = true;
    markScreenDirty(e);
}
void cmdAllsp2resume(Engine& e) {
    e.gfx.allTransformedHidden = false;
    markScreenDirty(e);
}

[[noreturn]] void badSpriteString(Engine& e, const std::string& s) {
    fatalSjis(e, sj("エラー"), sj("拡張ボタン指定が間違っています：") + s);
}

}  // namespace

// Half the scaled diagonal, rounded up: whatever the rotation, the picture stays within this
// distance of its centre. Example: 100×60 at 100% gives diagonal 116.6, truncated to 116, then
// (116+1)/2 = 58.
int transformedRadius(const TransformedSprite& t) {
    double h = double(t.pic.height()) * t.scaleY / 100, w = double(t.pic.visibleWidth()) * t.scaleX / 100;
    double diagonal = std::min(std::sqrt(h * h + w * w), 1e9);  // absurd scales stay representable
    return (static_cast<int>(diagonal) + 1) / 2;
}

// Marks the square of side 2r around the centre, which holds the picture at any angle.
void markTransformed(Engine& e, int n) {
    TransformedSprite& t = e.gfx.transformed[static_cast<size_t>(n)];
    int64_t r = transformedRadius(t);
    markArea(e, t.x - r, t.y - r, t.x + r, t.y + r);
}

void runSpriteString(Engine& e, const std::string& str) {
    const char* p = str.c_str();
    int32_t i = 0;
    // Requires a digit at the cursor, so signs and missing numbers are fatal; readNumber moves i
    // past the digits.
    auto number = [&]() {
        if (p[i] < '0' || p[i] > '9') badSpriteString(e, str);
        return readNumber(e, p, i);
    };
    while (p[i]) {
        char c = p[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        ++i;
        switch (c) {
        case 'C': case 'c': {
            int32_t n = number();
            // "Cn-m" hides every sprite in the range, limited to 0..999, and marks each one
            // whether or not it is loaded. "Cn" acts only on a loaded, visible sprite.
            if (p[i] == '-') {
                ++i;
                int32_t m = number();
                for (int32_t k = std::max(n, 0); k <= std::min(m, Graphics::spriteCount - 1); ++k) {
                    sprite(e, k).visible = false;
                    markSprite(e, k);
                }
            } else if (loaded(sprite(e, checkedSprite(e, n))) && sprite(e, n).visible) {
                sprite(e, n).visible = false;
                markSprite(e, n);
            }
            break;
        }
        case 'M': case 'm': {
            int32_t n = checkedSprite(e, number());
            // Each separator after the number is one character of any kind, skipped without
            // checking; only the end of the string is an error.
            if (!p[i]) badSpriteString(e, str);
            ++i;
            int32_t x = number();
            if (!p[i]) badSpriteString(e, str);
            ++i;
            int32_t y = number();
            Sprite& s = sprite(e, n);
            if (loaded(s)) {
                s.visible = true;
                markSprite(e, n);
                s.x = x;
                s.y = y;
                markSprite(e, n);
            }
            break;
        }
        case 'P': case 'p': {
            int32_t n = checkedSprite(e, number());
            int32_t cell = 0;
            if (p[i] == ',') {
                ++i;
                cell = number();
            }
            Sprite& s = sprite(e, n);
            // Marked only when the sprite is shown for the first time or its cell changes; the
            // cell defaults to 0.
            if (loaded(s) && (!s.visible || s.pic.currentCell != cell)) {
                s.pic.currentCell = cell;
                s.visible = true;
                markSprite(e, n);
            }
            break;
        }
        case 'S': case 's': {
            int32_t channel = number();
            if (p[i] != ',') badSpriteString(e, str);
            ++i;
            if (p[i] != '(') badSpriteString(e, str);
            // The file name runs to ')' or to the end of the string; the ')' is skipped when
            // present.
            int32_t from = ++i;
            while (p[i] && p[i] != ')') ++i;
            std::string file(p + from, p + i);
            if (p[i]) ++i;
            // S n,(file) plays the file once on wave channel n; S n,() stops the channel.
            if (file.empty()) stopChannel(e, channel);
            else loadChannel(e, channel, file, true, false);
            break;
        }
        default:
            badSpriteString(e, str);
        }
    }
}

namespace {

// One pixel of a transformed sprite, blended as drawImage blends it; k is the source weight.
inline void blendOne(uint8_t* d, const uint8_t* c, int k, bool add, bool premultiplied, int mask, int alpha,
                     const BlendTable& bt) {
    // Premultiplied alpha: the source is weighted by the opacity and the destination by the mask,
    // and the sum is capped at 255.
    if (premultiplied) {
        for (int i = 0; i < 3; ++i) {
            int v = bt.t[alpha][c[i]] + bt.t[mask][d[i]];
            d[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    } else if (add) {
        for (int i = 0; i < 3; ++i) {
            int v = d[i] + bt.t[k][c[i]];
            d[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    } else {
        // Normal blend: the source weighted by k plus the destination weighted by 255 - k.
        for (int i = 0; i < 3; ++i) d[i] = static_cast<uint8_t>(bt.t[k][c[i]] + bt.t[255 - k][d[i]]);
    }
}

}  // namespace

void drawTransformedSprite(TransformedSprite& t, Surface& target, const Rect& clip, int screenW, int screenH) {
    ImageSurface& p = t.pic;
    const Surface& src = p.dib;
    bool paletted = src.bitsPerPixel == 8 && src.palette.size() == 256;
    // Draws only 24-bit or full 256-colour paletted pictures; a zero scale, which would divide by
    // zero below, draws nothing.
    if (!src.loaded() || t.scaleX == 0 || t.scaleY == 0 || (src.bitsPerPixel != 24 && !paletted)) return;
    if (paletted && p.mode == ModeAlpha) return;
    // The current cell is clamped into 0..cellCount-1, and this writes the clamped value back to
    // the picture.
    if (p.currentCell >= p.cellCount) p.currentCell = p.cellCount - 1;
    if (p.currentCell < 0) p.currentCell = 0;
    int vw = p.visibleWidth(), h = src.height;
    if (vw <= 0) return;
    int64_t r = transformedRadius(t);
    // The drawn box is the sprite's radius square, cut to the clip rectangle, the screen and the
    // target surface.
    int64_t left = std::max<int64_t>({t.x - r, clip.left, 0});
    int64_t right = std::min<int64_t>({t.x + r, clip.right, screenW - 1, target.width - 1});
    int64_t top = std::max<int64_t>({t.y - r, clip.top, 0});
    int64_t bottom = std::min<int64_t>({t.y + r, clip.bottom, screenH - 1, target.height - 1});
    if (left > right || top > bottom) return;

    // Degrees are turned into negative radians and then into 16.16 fixed-point cosine and sine,
    // which the loop uses to map each screen pixel back to the source.
    double theta = -(t.rotation % 360) * 0.017453292519943278;
    int64_t cosF = static_cast<int64_t>(std::cos(theta) * 65536), sinF = static_cast<int64_t>(std::sin(theta) * 65536);
    int origin = p.cellWidth() * p.currentCell;
    int alpha = p.opacity < 0 || p.opacity >= 255 ? 255 : p.opacity;
    const BlendTable& bt = blendTable();
    int keyIndex = -1;
    uint8_t key[3] = {0, 0, 0};
    bool keyed = p.mode == ModeLeftUp || p.mode == ModeRightUp || p.mode == ModeColorKey;
    if (keyed) {
        // Left-up takes the key from the top-left pixel and right-up from the top-right; color-key
        // mode uses the stored colour or index.
        int kx = p.mode == ModeLeftUp ? 0 : src.width - 1;
        // When the picture is not keyed, keyIndex stays -1 and never matches a palette index.
        if (paletted) keyIndex = p.mode == ModeColorKey ? p.keyIndex : src.row(0)[kx];
        else if (p.mode == ModeColorKey) {
            key[0] = static_cast<uint8_t>(p.keyBlue);
            key[1] = static_cast<uint8_t>(p.keyGreen);
            key[2] = static_cast<uint8_t>(p.keyRed);
        } else {
            std::memcpy(key, src.row(0) + kx * 3, 3);
        }
    }
    for (int ty = static_cast<int>(top); ty <= bottom; ++ty) {
        int64_t dy = ty - int64_t(t.y);
        uint8_t* d = target.at(static_cast<int>(left), ty);
        for (int tx = static_cast<int>(left); tx <= right; ++tx, d += 3) {
            int64_t dx = tx - int64_t(t.x);
            // The screen offset is turned back through the rotation and divided by the scale.
            // Example: rotation 0, scale 200, dx = 10 gives sx = vw/2 + 5.
            int64_t sx = ((int64_t(vw / 2) << 16) + (dx * cosF + dy * sinF) * 100 / t.scaleX) >> 16;
            int64_t sy = ((int64_t(h / 2) << 16) + (-dx * sinF + dy * cosF) * 100 / t.scaleY) >> 16;
            if (sx < 0 || sx >= vw || sy < 0 || sy >= h) continue;
            const uint8_t* row = src.row(static_cast<int>(sy));
            uint8_t colour[3];
            int mask = 0;
            if (paletted) {
                int index = row[origin + sx];
                if (index == keyIndex) continue;
                uint32_t c = src.palette[static_cast<size_t>(index)];
                colour[0] = c & 0xFF;
                colour[1] = (c >> 8) & 0xFF;
                colour[2] = (c >> 16) & 0xFF;
            } else {
                const uint8_t* c = row + (origin + sx) * 3;
                if (keyed && c[0] == key[0] && c[1] == key[1] && c[2] == key[2]) continue;
                std::memcpy(colour, c, 3);
                // The alpha mask byte sits vw pixels to the right of the colour pixel.
                if (p.mode == ModeAlpha) mask = row[(origin + vw + sx) * 3];
            }
            // The source weight is a blend-table lookup of 255 - mask against the opacity; for
            // keyed and paletted pictures mask stays 0.
            int k = bt.t[255 - mask][alpha];
            blendOne(d, colour, k, t.blendAdd, p.premultiplied && p.mode == ModeAlpha, mask, alpha, bt);
        }
    }
}

void registerSpriteCommands(CommandTable& t) {
    t.add("lsp", cmdLsp);
    t.add("lsph", cmdLsph);
    t.add("csp", cmdCsp);
    t.add("vsp", cmdVsp);
    t.add("cell", cmdCell);
    t.add("msp", cmdMsp);
    t.add("amsp", cmdAmsp);
    t.add("allsphide", cmdAllsphide);
    t.add("allspresume", cmdAllspresume);
    t.add("sphide", cmdSphide);
    t.add("spresume", cmdSpresume);
    t.add("spreload", cmdSpreload);
    t.add("getspsize", cmdGetspsize);
    t.add("getspmode", cmdGetspmode);
    t.add("spstr", cmdSpstr);
    t.add("sp_rgb_gradation", cmdSpRgbGradation);
    t.add("lsp2", cmdLsp2);
    t.add("lsph2", cmdLsph2);
    t.add("lsp2add", cmdLsp2add);
    t.add("lsph2add", cmdLsph2add);
    t.add("csp2", cmdCsp2);
    t.add("vsp2", cmdVsp2);
    t.add("msp2", cmdMsp2);
    t.add("amsp2", cmdAmsp2);
    t.add("allsp2hide", cmdAllsp2hide);
    t.add("allsp2resume", cmdAllsp2resume);
    t.add("spfont", cmdSpfont);
    t.add("strsp", cmdStrsp);
    t.add("strsph", cmdStrsph);
    // Backlog text (line feeds at the line ends) is laid out the same way.
    t.add("logsp", cmdStrsp);
    t.add("logsph", cmdStrsph);
    t.add("logsp2", cmdStrsp);
    t.add("logsph2", cmdStrsph);
}
