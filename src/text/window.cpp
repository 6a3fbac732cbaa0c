// The message window: its composition over the scene, showing and hiding it, and the commands
// that configure it.
#include <algorithm>

#include "core/sjis.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "engine/engine.h"
#include "text/hooks.h"
#include "text/text.h"
#include "graphics/graphics.h"

namespace {

// A '#' means a colour and leaves image untouched; anything else is read as the image name and
// returns -1, which marks an image background everywhere else.
int32_t readBackground(Engine& e, std::string& image) {
    skipBlanks(e);
    if (peek(e) == '#') return readColourArgument(e);
    image = readStringArgument(e);
    return -1;
}

// The eleven numbers give origin x and y, columns, lines, glyph width and height, the x and y
// gaps, the speed, bold and shadow; the column and line counts are checked as soon as both have
// been read.
void cmdSetwindowCommon(Engine& e, bool clearLog) {
    TextPage& t = e.text;
    int32_t v[11];
    for (int i = 0; i < 11; ++i) {
        if (i) expectComma(e);
        v[i] = readNumericArgument(e);
        if (i == 3 && (v[2] < 0 || v[3] < 0))
            fatalScriptError(e, "エラー", "setwindowの縦横文字数指定が間違っています。");
    }
    expectComma(e);
    std::string image;
    int32_t colour = readBackground(e, image);
    int32_t left, top, right = 0, bottom = 0;
    expectComma(e);
    left = readNumericArgument(e);
    expectComma(e);
    top = readNumericArgument(e);
    // Only a colour background reads right and bottom; an image background takes them from the
    // image's size further down.
    if (colour != -1) {
        expectComma(e);
        right = readNumericArgument(e);
        expectComma(e);
        bottom = readNumericArgument(e);
    }
    // The old window is hidden and a new page started while the old settings still hold;
    // setwindow3 keeps the backlog, setwindow clears it.
    hideWindow(e, true);
    newPage(e);
    if (clearLog) clearBacklog(e);
    TextWindow& w = t.window;
    w.originX = v[0];
    w.originY = v[1];
    w.columns = v[2];
    w.lines = v[3];
    w.glyphW = v[4];
    w.glyphH = v[5];
    // A pitch is the glyph size plus its gap, for example glyph width 24 and gap 2 give a pitch of
    // 26.
    w.pitchX = v[4] + v[6];
    w.pitchY = v[5] + v[7];
    t.style.speed = v[8];
    w.bold = v[9] != 0;
    w.shadow = v[10] != 0;
    w.background = colour;
    w.backgroundImage = image;
    w.backgroundPicture.reset();
    w.left = left;
    w.top = top;
    if (colour == -1) {
        int iw = 0, ih = 0;
        // With a 640 by 480 image at left 10 and top 20, the rectangle ends at 649 and 499; an
        // image whose size is unknown counts as 0 by 0, which gives right = left - 1.
        if (!windowImageSize(e, image, iw, ih)) iw = ih = 0;
        right = left + iw - 1;
        bottom = top + ih - 1;
    }
    w.right = right;
    w.bottom = bottom;
    // The whole screen is shown again so that the new window appears.
    showArea(e, {0, 0, e.screen.screenWidth - 1, e.screen.screenHeight - 1}, false);
}

void cmdSetwindow(Engine& e) { cmdSetwindowCommon(e, true); }
void cmdSetwindow3(Engine& e) { cmdSetwindowCommon(e, false); }

// Changes only the background: the window is first composed out of its area, then the new
// background is set and composed back in.
void cmdSetwindow2(Engine& e) {
    TextWindow& w = e.text.window;
    std::string image;
    int32_t colour = readBackground(e, image);
    w.composed = false;
    recomposeArea(e, windowArea(e, 1));
    w.background = colour;
    w.backgroundImage = image;
    w.backgroundPicture.reset();
    if (colour == -1) {
        int iw, ih;
        windowImageSize(e, image, iw, ih);
    }
    w.shown = w.composed = true;
    recomposeArea(e, windowArea(e, 1));
    showArea(e, {0, 0, e.screen.screenWidth - 1, e.screen.screenHeight - 1}, false);
}

// Chip sprites are hidden together with the window, and texton shows them again.
void cmdTextoff(Engine& e) {
    setChipSpritesVisible(e, false);
    hideWindow(e, true);
}

void cmdTexton(Engine& e) {
    setChipSpritesVisible(e, true);
    e.text.window.composed = true;
    redisplayWindow(e, 1, true);
}

// Only the text is hidden; the window is redrawn so the change shows at once.
void cmdTexthide(Engine& e) {
    e.text.window.textHidden = true;
    redisplayWindow(e, 1, true);
}

void cmdTextshow(Engine& e) {
    e.text.window.textHidden = false;
    redisplayWindow(e, 1, true);
}

// The page goes to the backlog before the layer is wiped, and the font goes back to the page font;
// the window is redrawn only if it was shown, and is marked shown and composed in any case.
void cmdTextclear(Engine& e) {
    TextPage& t = e.text;
    commitPage(e);
    t.column = t.line = 0;
    std::fill(t.layer.colour.begin(), t.layer.colour.end(), uint8_t(0));
    std::fill(t.layer.coverage.begin(), t.layer.coverage.end(), uint8_t(0));
    t.window.currentFont = t.window.pageFont;
    if (t.window.shown) redisplayWindow(e, 2, false);
    t.window.shown = t.window.composed = true;
}

void cmdErasetextwindow(Engine& e) { e.text.window.eraseMode = readNumericArgument(e); }

// The window is hidden before the new mode is stored.
void cmdTextmode(Engine& e) {
    int32_t n = readNumericArgument(e);
    hideWindow(e, false);
    e.text.window.textMode = n;
}

void cmdFont(Engine& e) { e.text.window.pageFont = readStringArgument(e); }
void cmdDefaultfont(Engine& e) { e.text.window.defaultFont = readStringArgument(e); }
void cmdMojitype(Engine& e) { e.text.window.glyphMode = readNumericArgument(e); }
void cmdWindowchip(Engine& e) { e.text.window.chipSprites.push_back(readNumericArgument(e)); }
void cmdBtnnowindowerase(Engine& e) { e.text.window.btnNoWindowErase = true; }

// The new orientation takes effect at once only when the cursor is at the start of the page;
// otherwise it waits in verticalPending.
void cmdTateyoko(Engine& e) {
    TextPage& t = e.text;
    t.window.verticalPending = readNumericArgument(e);
    if (t.column == 0 && t.line == 0) t.window.vertical = t.window.verticalPending;
}

// Also records that an offset was set explicitly.
void cmdShadedistance(Engine& e) {
    TextStyle& s = e.text.style;
    s.shadowDx = readNumericArgument(e);
    expectComma(e);
    s.shadowDy = readNumericArgument(e);
    s.shadowOffsetSet = true;
}

}  // namespace

// font and setfont share one handler.
void registerMessageWindowCommands(CommandTable& t) {
    t.add("setwindow", cmdSetwindow);
    t.add("setwindow3", cmdSetwindow3);
    t.add("setwindow2", cmdSetwindow2);
    t.add("textoff", cmdTextoff);
    t.add("texton", cmdTexton);
    t.add("texthide", cmdTexthide);
    t.add("textshow", cmdTextshow);
    t.add("textclear", cmdTextclear);
    t.add("erasetextwindow", cmdErasetextwindow);
    t.add("textmode", cmdTextmode);
    t.add("font", cmdFont);
    t.add("setfont", cmdFont);
    t.add("defaultfont", cmdDefaultfont);
    t.add("mojitype", cmdMojitype);
    t.add("windowchip", cmdWindowchip);
    t.add("btnnowindowerase", cmdBtnnowindowerase);
    t.add("tateyoko", cmdTateyoko);
    t.add("shadedistance", cmdShadedistance);
}
