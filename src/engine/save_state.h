// The save files' state: the snapshot taken at each page start and the save-related settings of the
// script.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/serializer.h"

// The rows of a save file, in file order. Each module's serialize hook writes and reads the rows it
// owns; the save files walk the rows and, for each, the module table.
enum class SaveRow : int {
    FormatLevel = 1,      // 1: the bars and numbers are present
    WindowStyle,          // setwindow bold, shadow
    TextLine,             // the text cursor's line
    RightClickMode,       // rmode
    TextColour,           // red, blue, green
    CursorTags,           // the two click-wait cursors' image tags
    WindowEffect,         // number, duration
    WindowImageShown,     // the window image as texton/texthide left it
    TextArea,             // origin x, y, characters per line, lines
    Glyphs,               // glyph width, height, pitches
    WindowColour,         // 0xRRGGBB, -1 for an image
    TextSpeed,
    WindowRect,
    WindowImageTag,
    CursorPlacement,      // relative flags, x, y of the two cursors
    SceneNames,           // background, left, centre, right standing images
    StandingPositions,
    StandingCells,        // cells, then opacities
    Sprites,
    LocalVariables,
    CallStack,
    Monocro,
    Nega,
    Music,                // the sound module's
    WindowErased,
    TextMode,
    Bars,
    Numbers,
    Reserved,
    SpritesHidden,
    Lookback,
    ButtonImage,
    Arrays,
    EffectSpeed,
    EraseSetting,
    MediaNames,           // the sound module's
    Ruby,
    TransformedSprites,
    Carried,              // carried value, preTextDone, text column, carried value
    SpritesHiddenAgain,
    TransformedHidden,
    MusicPlayState,       // the sound module's
    MusicSoundName,       // the sound module's
    End,
};

// One entry of the right-click menu: its text and the action it runs.
struct SystemMenuItem {
    std::string text;  // Shift-JIS
    int32_t code = 0;
};

// How the right-click menu, the slot screens and the confirmations draw (`menusetwindow`): glyph size,
// the spacing added to it, and the colour the screen behind them is multiplied by.
struct MenuStyle {
    int32_t glyphW = 26, glyphH = 26;
    int32_t spacingX = 0, spacingY = 2;
    bool bold = true, shadow = true;
    int32_t darken = 0x808080;  // 0xRRGGBB
    int32_t pitchX() const { return glyphW + spacingX; }
    int32_t pitchY() const { return glyphH + spacingY; }
};

struct SystemMenu {
    static constexpr size_t capacity = 50;
    std::vector<SystemMenuItem> items;  // rmenu
    MenuStyle style;
    bool running = false;  // a system action is under way: a right click then does nothing
};

struct SaveState {
    // A snapshot larger than this is not kept: the state is taken at every statement of an empty page,
    // and one of a few hundred kilobytes is already far more than a game holds.
    static constexpr size_t snapshotLimit = size_t{8} << 20;

    // The save point: the state at the start of the current page.
    Serializer snapshot{snapshotLimit};
    int32_t savePointPos = 0;
    bool trailerDone = false;
    int32_t carried = 0;
    int32_t loadedLevel = 1;  // the format level of the file being read  // row 39's value with no other use: 0 after a reset, the loaded one after a load

    std::string saveDir;    // savedir: a folder of the save folder (Shift-JIS, as the script gave it)
    bool errorSave = false;
    int32_t slotCount = 9;  // savenumber
    std::string slotCaptions[3];  // savename
    SystemMenu menu;

    // The files every slot shares: their switches (globalon, filelog, labellog).
    bool globalOn = false, fileLogOn = false, labelLogOn = false;
};
