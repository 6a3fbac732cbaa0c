// Where the text renderer meets the waits and the menu settings: the renderer asks through these.
#pragma once
#include <cstdint>
#include <string>

#include "platform/platform.h"

struct Engine;
struct Surface;


// The click (`@`) or page (`\`) wait with its cursor placed from the text position (x, y).
void textClickWait(Engine& e, bool pageWait, int x, int y);
// `!d` (skippable) and `!w` waits.
void textDelay(Engine& e, int32_t ms, bool skippable);
// True once a wait must hand control back: reset requested, game closing or loaded, right-click
// subroutine entered.
bool textWaitInterrupted(const Engine& e);
// The per-character wait's check for the player asking for the rest of the line at once.
bool skipTextRequested(Engine& e);
void textAnimationTick(Engine& e);
// Speeds chosen in the menu: the index (0 slow, 1 normal, 2 fast), and the slider value if the
// menu holds a text-speed slider.
int menuSpeedIndex(const Engine& e);
bool textSpeedSlider(const Engine& e, int32_t& value);
// The menu's display style "one page at a time": click waits inside a page pass.
bool clickWaitsPerPage(const Engine& e);
// The face chosen in the menu's font entries (empty: the default face).
const std::string& menuFontFace(const Engine& e);
// Shows or hides the sprites registered with `windowchip`.
void setChipSpritesVisible(Engine& e, bool visible);
