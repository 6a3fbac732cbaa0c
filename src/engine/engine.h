// The engine: one plain record per subsystem and the platform it runs on. No globals: a test may
// make as many engines as it likes. Command families see this record; the pure libraries below it
// (script source, archive format, picture decoders) never do.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/surface.h"
#include "engine/archive_state.h"
#include "engine/debug_state.h"
#include "engine/graphics_state.h"
#include "engine/input_state.h"
#include "engine/modules.h"
#include "engine/plugin_state.h"
#include "engine/save_state.h"
#include "engine/script_state.h"
#include "engine/sound_state.h"
#include "engine/text_state.h"
#include "engine/window_state.h"
#include "platform/game_files.h"
#include "platform/platform.h"
#include "script/source/labels.h"
#include "script/source/source.h"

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
    // What the window shows now: the frames of transitions, shakes and direct drawing as they were
    // presented (ofscpy copies it back).
    Surface windowPicture;
};

struct Engine {
    explicit Engine(Platform& p) : platform(p) {}
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Platform& platform;
    Options options;
    GameFiles files;                      // the game folder: every file a game names goes through it
    GameFiles saveFiles{"save folder"};   // the save folder (options.saveDir)
    std::string tempDir;                  // the private temporary folder for extracted resources
    std::span<const Module* const> modules;  // the module table (shell/modules.cpp)
    uint32_t lastTimerTick = 0;        // when the 30 ms timer work last ran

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
    NameLog fileLog;  // names of files loaded so far, as fileLogKey gives them

    TextPage text;
    ReadState read;
    Screen screen;
    Graphics gfx;
    InputState input;
    WindowState window;
    Traps traps;
    ButtonTable buttons;
    Choices choices;
    SaveState saves;
    SoundState sound;
    DebugState debug;
    Plugins plugins;

    std::optional<ScriptError> fatal;
    std::vector<MessageRecord> messages;  // every message box shown, for the state dump
};

// Shows a message box through the platform and records it.
BoxAnswer showMessage(Engine& e, const std::string& captionSjis, const std::string& textSjis,
                      BoxButtons buttons = BoxButtons::Ok, BoxIcon icon = BoxIcon::Info);

// Shows the rectangle of a screen-sized surface in the window and keeps it as the window's picture.
// While a movie plays, its frame stays on top of whatever else is shown.
void presentToWindow(Engine& e, const Surface& s, const Rect& r);
// The rectangle of s copied into the display surface and presented from there, as copyRect and
// presentToWindow would do it, with each row read once.
void presentCopy(Engine& e, const Surface& s, const Rect& r);
// Draws the movie's current picture onto the window's picture at the movie's rectangle; the part of
// the screen it covers (empty when it lies outside).
Rect pasteMovieFrame(MovieState& mv, Surface& onto);
// The clock a movie's pictures are timed on: the platform clock, or with `soundClock` the
// milliseconds of mixer output the sound card has played, so the pictures keep to the sound heard.
uint32_t movieNowMs(Engine& e, const MovieState& mv);
// The milliseconds of mixer output in `frames` frames, on the movie clock's scale.
uint32_t mixerMs(uint64_t frames);
// Pauses a playing movie, picture and sound, while the display changes (full screen and back), and
// lets it go on where it was afterwards.
void holdMovie(Engine& e, bool hold);

// The modules' hooks, walked in table order.
void defineModules(Engine& e);
void resetModules(Engine& e);
void tickModules(Engine& e);
void frameModules(Engine& e);
void shutdownModules(Engine& e);
