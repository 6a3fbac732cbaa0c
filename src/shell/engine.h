// The engine: one plain record per subsystem and the platform it runs on. No globals.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "archive/archive.h"
#include "graphics/graphics.h"
#include "graphics/surface.h"
#include "input/buttons.h"
#include "input/input_state.h"
#include "input/traps.h"
#include "platform/game_files.h"
#include "platform/platform.h"
#include "script/call_stack.h"
#include "script/decode_cache.h"
#include "script/dispatch.h"
#include "script/executor.h"
#include "script/labels.h"
#include "script/reader.h"
#include "script/source.h"
#include "script/values.h"
#include "script/variables.h"
#include "shell/window_state.h"
#include "text/choices.h"
#include "text/page.h"

struct Options {
    std::string gameDir;
    std::string saveDir;
    bool allowExec = false;
    bool allowPlugins = false;
    bool startFullscreen = false;
    bool startWindowed = false;
};

struct Screen {
    int screenWidth = 640;
    int screenHeight = 480;
    Surface displaySurface;
};

struct MessageRecord {
    std::string caption, text;  // Shift-JIS
};

// The result register that failing file operations and plug-ins set and `getret` reads.
struct ResultRegister {
    int32_t number = 0;
    std::string text;
};

struct Engine {
    explicit Engine(Platform& p) : platform(p) {}
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Platform& platform;
    Options options;
    GameFiles files;
    std::string tempDir;

    ScriptSource src;
    LabelTable labels;
    Variables vars;
    CallStack stack;
    ExecState exec;
    CommandTable commands;
    ResultRegister result;
    Values values;
    DecodeCache decoded;
    Archives archives;
    std::unordered_set<std::string> fileLog;  // names of files loaded so far, as fileLogKey gives them

    TextPage text;
    Screen screen;
    Graphics gfx;
    InputState input;
    WindowState window;
    Traps traps;
    ButtonTable buttons;
    Choices choices;
    bool skipMode = false;
    bool autoMode = false;

    bool closing = false;
    std::optional<ScriptError> fatal;
    std::string exitReason;  // "end", "quit" or "fatal" once the game is over
    std::vector<MessageRecord> messages;  // every message box shown, for the state dump
};

// Shows a message box through the platform and records it.
BoxAnswer showMessage(Engine& e, const std::string& captionSjis, const std::string& textSjis,
                      BoxButtons buttons = BoxButtons::Ok, BoxIcon icon = BoxIcon::Info);

// The byte at scriptPos, and stepping over blanks: every argument reader starts with them, so they
// are inline.
inline char peek(Engine& e) { return e.src.byte(e.src.scriptPos); }
inline void skipBlanks(Engine& e) {
    while (isBlank(e.src.byte(e.src.scriptPos))) ++e.src.scriptPos;
}
