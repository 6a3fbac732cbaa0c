// The message window, the text cursor, the text style, the page being written, the backlog and the
// choice lists: the state the text renderer, the window commands and the choices share.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/surface.h"
#include "platform/glyphs.h"

// The one message window: geometry, font, background, visibility.
struct TextWindow {
    int32_t originX = 21, originY = 16;  // first character cell
    int32_t columns = 23, lines = 16;    // vertical writing: columns counts lines, lines counts characters
    int32_t glyphW = 26, glyphH = 26;
    int32_t pitchX = 26, pitchY = 28;
    bool bold = true, shadow = true;
    int32_t background = 0x999999;   // 0xRRGGBB, or -1 when the window uses backgroundImage
    std::string backgroundImage;     // the image tag when background = -1
    ImageSurface backgroundPicture;  // loaded from backgroundImage
    int32_t left = 0, top = 0, right = 640, bottom = 480;  // inclusive
    bool shown = false;
    bool composed = false;
    bool textHidden = false;
    int32_t textMode = 1;
    int32_t eraseMode = 1;
    std::vector<int32_t> chipSprites;
    int32_t vertical = 0, verticalPending = 0;
    std::string pageFont, currentFont;        // Shift-JIS face names
    std::string defaultFont;                  // set by resetText to "ＭＳ ゴシック"
    int32_t glyphMode = 0;
    bool btnNoWindowErase = false;
};

struct TextStyle {
    int32_t red = 255, green = 255, blue = 255;
    std::array<int32_t, 256> palette{};       // 0xRRGGBB for `&`
    int32_t speed = 20;                       // ms per character; -1: the speed chosen in the menu
    int32_t menuSpeeds[3] = {40, 10, 0};      // slow, normal, fast
    int32_t sliderMin = 0, sliderMax = 100;
    int32_t shadowDx = 0, shadowDy = 0;
    bool shadowOffsetSet = false;
    int32_t indent = 0;
};

struct KinsokuRules {
    std::string noStart, noEnd;  // full-width characters, Shift-JIS
    bool enabled = true;
};

struct ClickStr {
    std::string chars;   // full-width characters after which a wait is inserted
    int32_t lastLines = 0;  // on this many last lines of a page the wait is a page wait
};

struct RubyStyle {
    int mode = 0;                 // 0 off, 1 rubyon (always reserve space), 2 rubyon2 (only with `(`)
    int32_t width = -1, height = -1;  // -1: half the text glyph
    std::string face;
};

struct PageFlags {
    bool pageSkip = false;
    int32_t lastWaitKind = 0;  // 0 after `@`, 1 after `\`
    bool waitWithoutHandOver = false;  // the next wait is carried out here, not by the textgosub routine
    bool clickSkipPage = false;  // `clickskippage`
};

// What composition needs to redraw the text over changed pictures: colour premultiplied by
// coverage (BGR, rows top-down) and the coverage itself, both screen-sized.
struct TextLayer {
    int width = 0, height = 0;
    std::vector<uint8_t> colour;
    std::vector<uint8_t> coverage;
};

struct TextButtonRecord {
    int32_t number = 0;
    std::string text;  // at most 255 bytes
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct TextButtons {
    std::vector<TextButtonRecord> records;  // the current page's, in order
    int32_t count = 0;
    int32_t nextNumber = 1;
    int32_t startNumber = 1;  // `textbtnstart`
    int32_t linkColour[2] = {0xFFFF00, 0x88FFFF};
};

// How the backlog viewer looks: the text colour, the arrows (pictures or two sprites) and its sounds.
struct BacklogView {
    int32_t colour = -1;  // 0xRRGGBB; -1: the text colour of the page being written
    // older lit, older normal, newer lit, newer normal
    std::string arrowTags[4] = {"uoncur.bmp", "uoffcur.bmp", "doncur.bmp", "doffcur.bmp"};
    int32_t olderSprite = -1, newerSprite = -1;  // `lookbacksp`: cell 1 lit, cell 0 normal
    std::string pageTurnSound;
};

struct TextPage {
    TextWindow window;
    TextStyle style;
    KinsokuRules kinsoku;
    ClickStr clickStr;
    RubyStyle ruby;
    PageFlags flags;
    TextLayer layer;
    TextButtons buttons;
    GlyphCache glyphs;

    int column = 0;  // the text cursor
    int line = 0;

    // The backlog: the page being written and the pages committed before it, oldest first, with
    // the name tag of each (a deque: the oldest page leaves at the front as each new one comes in).
    std::string page;
    std::deque<std::string> backlog;
    std::deque<std::string> backlogTags;
    bool logging = true;
    int32_t maxPages = 16;
    BacklogView view;
    int32_t viewerPage = 0;  // the page the backlog viewer shows (1: the newest); 0 while it is closed

    // The window and style the engine reset returns to.
    TextWindow defaultWindow;
    TextStyle defaultStyle;
    bool defaultsTaken = false;

    std::string menuFontApplied;  // the menu's font choice last taken into the window

    bool pageStart = true;
    std::string pendingNameTag;  // name tag of the page being written (pretextgosub), kept with it
};

struct ChoiceItem {
    std::string text;   // Shift-JIS
    std::string label;  // lower case, without `*`
};

struct ChoiceStyle {
    int32_t onColour = 0xFFFF00, offColour = 0xFFFFFF;  // 0xRRGGBB
    int32_t menuOnColour = 0xFFFF00, menuOffColour = 0xFFFFFF, menuGreyColour = 0x808080;
    std::string openSound, hoverSound, clickSound;
    std::string menuSounds[7];  // open, cancel, hover, click, empty, yes, no
};

struct Choices {
    static constexpr size_t capacity = 50;
    std::vector<ChoiceItem> list;  // select, selgosub, selnum
    std::vector<ChoiceItem> csel;  // the custom-choice list, kept until the next csel
    ChoiceStyle style;
};

// The read state and the skip and automatic modes. bits: bit b of byte k is set once a statement at
// script offset 8k + b has started; tracked from `kidokuskip` on (scriptLength / 8 bytes, the last
// scriptLength % 8 offsets have no bit).
struct ReadState {
    bool skipMode = false;
    bool autoMode = false;
    bool tracked = false;
    bool checking = true;  // `kidokumode`
    std::vector<uint8_t> bits;
};

// Whether the statement at offset was started before (no bit: never).
inline bool statementRead(const ReadState& r, int32_t offset) {
    size_t k = static_cast<size_t>(offset) >> 3;
    return offset >= 0 && k < r.bits.size() && (r.bits[k] >> (offset & 7) & 1);
}

// Before each statement: skipping stops at a statement never started before (with checking on),
// then the statement is marked as started.
inline void markAndCheck(ReadState& r, int32_t offset) {
    if (!r.tracked || r.bits.empty()) return;
    if (r.checking && !statementRead(r, offset)) r.skipMode = false;
    size_t k = static_cast<size_t>(offset) >> 3;
    if (offset >= 0 && k < r.bits.size()) r.bits[k] = static_cast<uint8_t>(r.bits[k] | 1u << (offset & 7));
}
