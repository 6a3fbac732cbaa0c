// What the player did since the waits last looked (the input record the window procedure keeps),
// the click-wait cursors and the settings of the waits.
#pragma once
#include <cstdint>
#include <string>

#include "graphics/surface.h"

// The kind of the last event the window procedure handled (the waits test for Enter and the wheel).
enum class LastMessage { None, MouseMove, LeftDown, LeftUp, RightDown, RightUp, Wheel, KeyDown, KeyUp, Char, Menu, Other };

// An animated picture used as a click-wait cursor: `cells` frames side by side.
struct CursorPicture {
    ImageSurface image;
    int cells = 1;
    int cellDelay = 0;   // ms per cell
    int loopMode = 0;    // 0 restart, 1 stay on the last cell, 2 back and forth
    int cellWidth() const { return image.visibleWidth(); }
};

struct ClickCursor {
    CursorPicture picture;
    bool relative = true;  // setcursor: offset from the text position; abssetcursor: screen position
    int x = 0, y = 0;
    int cell = 0, step = 1;
    uint32_t lastTick = 0;
};

struct InputState {
    // The input record.
    LastMessage lastMessage = LastMessage::None;
    int32_t lastParam = 0;      // the character, the mouse x or the wheel delta of the last message
    int mouseX = 0, mouseY = 0;  // last pointer position in screen pixels
    bool leftClicked = false;
    bool rightClicked = false;
    bool rightDown = false;      // the right button is held
    bool leftDown = false;       // the left button is held (isdown)
    bool returnDown = false;     // Enter is held
    int clickX = -1, clickY = -1;  // clickPos: the last left click; -1, -1 after clickclear

    // Settings of the waits.
    int32_t autoClickMs = 0;
    int rightClickMode = -1;  // -2 disabled, -1 backlog, 1 menu, 2 subroutine
    uint32_t timerBase = 0;
    bool useWheel = false, useEscSpc = false, ctrlAlt = false;
    bool getEnter = false;  // set by `getenter`: the script reads Enter itself, it does not click
    int32_t lrTrapValueVar = -1;  // numeric variable receiving 1 / -1 on the next click, -1 = none

    // The click-wait cursors: 0 for `@`, 1 for `\`. The text renderer sets the anchor.
    ClickCursor cursors[2];
    int textAnchorX = 0, textAnchorY = 0;
    int32_t lastDisplayChars = 0;  // characters of the last display string (automatic mode)
};

struct Engine;

// The message pumps. Each takes at most one event through the window procedure.
bool pumpOnce(Engine& e);
bool pumpIdle(Engine& e);        // pumps, or sleeps 5 ms when nothing is waiting
// Kept for callers written against the first wait loop: pumpIdle.
void waitStep(Engine& e, uint32_t sleepMs = 5);

// Whether the player is holding the skip key (Ctrl, or Ctrl+Alt after `ctrlalt`).
bool skipKeyHeld(Engine& e);
// The animation tick every wait runs after each pass.
void animationTick(Engine& e);

// The click wait. cursor: -1 none, 0 the `@` cursor, 1 the `\` cursor, placed from (anchorX, anchorY)
// when relative. Returns when the player clicked, or at once on Ctrl, skip mode or a reset request.
void clickWait(Engine& e, int cursor, int anchorX, int anchorY);
// The text's click (`@`) and page (`\`) waits at the text position the renderer last set.
void clickWait(Engine& e, bool pageWait);
// Waits ms; a skippable wait also ends on a left click, Ctrl or skip mode; any wait ends when Enter is
// pressed and released. Returns true when it ended early.
bool timedWait(Engine& e, int32_t ms, bool skippable);

// Loads the default cursors (reset and start-up): missing files give small placeholders.
void loadDefaultCursors(Engine& e);
