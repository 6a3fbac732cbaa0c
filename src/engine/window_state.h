// The main window's side of the engine: the menu bar model, the settings the menu changes, the values
// the settings dialogs edit, and the window's display state.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

// Menu command ids (the ids scripts and the headless `menu ID` lines use).
enum MenuId : int {
    MenuEnd = 40001, MenuFull = 40002, MenuWindow = 40003, MenuDefaultFont = 40004, MenuVersion = 40005,
    MenuSkip = 40006, MenuClickPage = 40007, MenuClickDef = 40008, MenuTextSlow = 40014,
    MenuTextMiddle = 40015, MenuTextFast = 40016, MenuWaveOn = 40017, MenuWaveOff = 40018, MenuAuto = 40019,
    MenuCdDrive = 40020, MenuCdOn = 40021, MenuCdOff = 40022, MenuVolume = 40024, MenuKidokuOn = 40025,
    MenuKidokuOff = 40026, MenuReset = 40028, MenuToggleFull = 40029, MenuTextSpeedDialog = 40030,
    MenuAutoSpeedDialog = 40031,
    // Our own additions to the "画面" menu: how the picture is scaled in a larger window.
    MenuScaleSmooth = 40101, MenuScaleCrisp = 40102,
};

struct SliderRange {
    int32_t min = 0, max = 100, value = 0;
};

struct WindowState {
    std::vector<MenuEntry> menuBar;  // captions in Shift-JIS
    bool menuCustomised = false;     // resetmenu was used (allowed once)
    bool noMenu = false;             // deletemenu: never a menu bar
    bool menuHidden = false;         // full screen: the bar shows only while the pointer is at the top
    bool textSpeedItemUsed = false;  // insertmenu ..., textspeed
    std::string title;               // Shift-JIS
    bool debugMode = false;
    bool closeWithoutConfirmation = false;
    bool smoothScaling = true;

    // Settings changed by the menu.
    int textSpeed = 1;  // 0 slow, 1 normal, 2 fast
    int pageMode = 0;   // 0 click waits at every line, 1 only at page ends
    bool soundEffectsOn = true;
    bool cdOn = true;
    bool readSkipOn = false;
    int fontItem = MenuDefaultFont;
    std::string currentFont;  // Shift-JIS family name; empty: the default font
    static constexpr int maxFonts = 180;
    std::vector<std::string> fontNames = std::vector<std::string>(maxFonts);  // by enumeration position

    // Values the settings dialogs edit (the text, wait and sound code read them).
    SliderRange textSpeedSlider{0, 100, 20};
    SliderRange autoWaitSlider{0, 5000, 1000};
    int32_t voiceAttenuation = 0, effectAttenuation = 0, musicAttenuation = 0;  // 0 loudest .. 100 silent
    bool musicSliderDeleted = false;  // delbgmvol
    std::string cdDrive;              // empty: the default drive
    bool cdFadeOff = false;           // config.txt: stopping CD audio never fades
};
