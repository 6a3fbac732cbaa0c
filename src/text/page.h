// The message window, the text cursor, the text style and the page being written: the state the
// text renderer (renderer.cpp) and the window commands (window.cpp) share.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "platform/platform.h"
#include "platform/glyphs.h"

struct Engine;
struct CommandTable;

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

    // The backlog: the page being written and the pages committed before it.
    std::string page;
    std::vector<std::string> backlog;
    bool logging = true;
    int32_t maxPages = 16;

    // The window and style the engine reset returns to.
    TextWindow defaultWindow;
    TextStyle defaultStyle;
    bool defaultsTaken = false;

    std::string menuFontApplied;  // the menu's font choice last taken into the window

    bool pageStart = true;
    std::string pendingNameTag;  // name tag of the line being shown (pretextgosub)
};

// Renders a Shift-JIS display string at the text cursor (renderer.cpp).
void displayText(Engine& e, const std::string& text);
// Page flow shared with the other text and button code.
void newLine(Engine& e);
void newPage(Engine& e);
void commitPage(Engine& e);
// Start-up (before the definition block): every text table to its built-in value.
void initTextTables(Engine& e);
// The engine reset of the window, the cursor, the text style and the backlog.
void resetText(Engine& e);

// The window (window.cpp): hides it when shown and eraseMode allows it (or always with force).
void hideWindow(Engine& e, bool force);
// Makes the window part of the screen, if it is not yet, with the window effect.
void showMessageWindow(Engine& e);
// Draws the window background and the text layer into target, clipped to clip; composition calls it.
void composeWindow(Engine& e, Surface& target, const Rect& clip);
// The window rectangle clamped to the screen (empty when nothing of it is on the screen).
Rect clampedWindowRect(const Engine& e);

// One string drawn with the message-window glyph code into a 24-bit surface at (x, y): characters
// taken two bytes at a time (blanks and tabs skipped), character k at x + k * advance, coverage
// blended as the window blends it. Text sprites and string images use it.
struct StringStyle {
    int glyphW = 26, glyphH = 26, advance = 26;
    bool bold = true, shadow = true;
    std::string face;  // Shift-JIS; empty: the default face
};
void drawStringToSurface(Engine& e, Surface& target, int x, int y, const std::string& text, const StringStyle& s,
                         uint32_t rgb);

void registerTextCommands(CommandTable& t);
void registerMessageWindowCommands(CommandTable& t);
