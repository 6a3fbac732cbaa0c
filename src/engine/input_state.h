// What the player did since the waits last looked (the input record the window procedure keeps),
// the click-wait cursors and the settings of the waits.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/surface.h"

struct Engine;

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
    std::string tag;  // the image tag the picture was loaded from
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
    // The backlog viewer, which the text module sets when the engine is made: the click wait opens
    // it for the wheel (and the right button in backlog mode). Returns whether it ran.
    bool (*backlogViewer)(Engine& e) = nullptr;
    // The right-click action (the persistence module sets it): code -1 is the player's right click.
    // Returns whether the wait that called it must hand control back.
    bool (*systemAction)(Engine& e, int code) = nullptr;

    // Settings of the waits.
    int32_t autoClickMs = 0;
    int rightClickMode = -1;  // -2 disabled, -1 backlog, 1 menu, 2 subroutine
    int32_t rightClickEnabled = 1;  // `rmode`: 0 switches the right click off whatever the mode
    uint32_t timerBase = 0;
    bool useWheel = false, useEscSpc = false, ctrlAlt = false;
    bool getEnter = false;  // set by `getenter`: the script reads Enter itself, it does not click
    int32_t lrTrapValueVar = -1;  // numeric variable receiving 1 / -1 on the next click, -1 = none

    // The click-wait cursors: 0 for `@`, 1 for `\`. The text renderer sets the anchor.
    ClickCursor cursors[2];
    int textAnchorX = 0, textAnchorY = 0;
    int32_t lastDisplayChars = 0;  // characters of the last display string (automatic mode)
};

enum class TrapState { Armed, Stopped, FiredWhileStopped };

struct Traps {
    // The click trap (trap, trap2, lr_trap, lr_trap2, r_trap).
    std::string clickLabel;  // empty: no trap
    bool leftAndRight = false;
    bool alsoOnSkip = false;
    bool rightOnly = false;
    TrapState clickState = TrapState::Armed;
    // The timer trap has its own label and state.
    std::string timerLabel;
    uint32_t timerDeadline = 0;
    TrapState timerState = TrapState::Armed;
};

// Whether a trap is set: with none, the check between statements has nothing to look at.
inline bool anyTrapSet(const Traps& t) { return !t.clickLabel.empty() || !t.timerLabel.empty(); }

// What a button is, kept apart from the source fields so that a picture button with negative
// source coordinates is never taken for a sprite.
enum class ButtonKind { Picture, Sprite, Transformed, CselItem };

struct Button {
    ButtonKind kind = ButtonKind::Picture;
    int32_t number = 0;            // what the wait returns when it is clicked
    int32_t left = 0, top = 0;     // screen pixels
    int32_t width = 0, height = 0;
    int32_t sourceX = 0;  // picture button: x of the hover picture; -1 - n: custom-choice item n
    int32_t sourceY = 0;  // picture button: y; -1 - s: sprite s; -1000 - s: transformed sprite s
    std::string action;   // run when the pointer comes onto the button
};

// What the script switched on for the next waits; `btndef` resets it all.
struct ButtonOptions {
    int32_t maskBelow = -1;               // buttons numbered up to this are inactive
    int32_t hoverMin = -1, hoverMax = -1;  // hovering a button in this range returns it
    bool actOnPress = false;              // btndown
    bool zeroOnPressOutside = false;      // btn0down
    int32_t areaLine = 0;                 // btnarea
    int32_t timeoutMs = -1;
    bool timeoutWhileVoiceSilent = false;  // btntime2
    bool getFunction = false, getTab = false, getCursor = false, getPage = false, getPageUp = false, getInsert = false,
         getZxc = false, getSkipOff = false, spaceClicks = false, transparentHits = false;
    bool escOut = false;
    int32_t escOutX = 0, escOutY = 0;
    bool textButtonsOn = true;
};

struct ButtonTable {
    static constexpr size_t capacity = 511;
    std::vector<Button> buttons;
    ImageSurface image;  // the button picture of `btndef`
    std::string imageName;
    ButtonOptions options;
    std::string defaultAction;  // exbtn_d: run while the pointer is on no button
    bool noPointerNudge = false;  // mode_kiven
    int32_t lastWaitMs = 0;       // getbtntimer
    // Action strings of the page's text buttons (textexbtn) by index; the records are the renderer's.
    std::vector<std::string> textButtonActions;
    int32_t lastTextButton = -1;  // the text button chosen last (erasetextbtn)
};
