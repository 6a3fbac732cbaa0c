// Choices and input prompts: the in-window choice list and its loop, custom choices drawn by the
// script's own routine, input dialogs and the inline text field.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Where the message window puts characters: what the choice list and text buttons are laid out by.
struct CharacterGrid {
    int32_t originX = 21, originY = 16;
    int32_t pitchX = 26, pitchY = 28;
    int32_t glyphW = 26, glyphH = 26;
    int32_t columns = 23, lines = 16;
    int32_t right = 639;  // the window's right edge
    bool bold = true, shadow = true, vertical = false;
};

struct Engine;
struct Surface;
struct CommandTable;

CharacterGrid characterGrid(const Engine& e);
// The choice loop: shows the texts from (startColumn, startLine) of the message window (negative:
// pixels) and returns the index chosen, or -1 when the right-click action, a reset or a load ended it.
int runChoiceLoop(Engine& e, const std::vector<std::string>& texts, int startColumn, int startLine);
// The same loop as the right-click menu runs it: the menu's grid, colours and sounds, the items from
// pixel (x, y) over the darkened backdrop; a right click or Esc cancels (-1).
int runMenuChoiceLoop(Engine& e, const std::vector<std::string>& texts, const CharacterGrid& grid, int x, int y,
                      const Surface& backdrop);
// Draws a string with the message window's glyphs from (x, y) in colour 0xRRGGBB onto the screen and
// shows it; text reaching the window's right edge goes on at the window's left on the next line.
void drawWindowString(Engine& e, const std::string& text, int x, int y, int32_t rgb);
// Draws a one-line string with the grid's glyphs from (x, y) over the backdrop (what lies under it is
// taken from there) onto the screen, and shows it.
void drawMenuString(Engine& e, const Surface& backdrop, const CharacterGrid& g, const std::string& text, int x, int y,
                    int32_t rgb);

// The page is done: it goes to the backlog and the next text starts a new page.
void clearChoicePage(Engine& e);
// The message window around choices and button waits.
void showWindowForChoices(Engine& e);
void hideWindowForButtons(Engine& e);

void registerChoiceCommands(CommandTable& t);
// inputstr, input, inputnum, textfield (prompts.cpp).
void registerPromptCommands(CommandTable& t);
