// Buttons: screen rectangles the script defines and then waits on. A button shows part of the button
// picture when hovered, switches a sprite's cell, runs an action string, or is a piece of text (a
// custom-choice item or a text button of the page).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/surface.h"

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

struct Engine;
struct CommandTable;

// Appends a button; the 512th is a fatal script error.
void addButton(Engine& e, const Button& b);
// Empties the table and resets the options (btndef).
void clearButtons(Engine& e);
// True when a custom-choice item has a button in the table.
bool cselButtonsDefined(const Engine& e);

void registerButtonCommands(CommandTable& t);
void registerButtonWaitCommands(CommandTable& t);
