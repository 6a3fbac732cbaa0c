// The author's debugging aids: the debug window (its text is rebuilt before each command and extended
// by each variable read while it is open), the trace file that copies the window text, and the
// window title that shows the place of the text being displayed.
#pragma once
#include <string>

#include "script/source/line_index.h"

struct Engine;

struct DebugState {
    bool windowOpen = false;
    std::string text;      // Shift-JIS, as the window's text field shows it
    bool trace = false;    // `debuglog`: window texts are also appended to "debuglog.txt"
    bool placeTitle = false;  // debug mode: the window title shows the place of the text displayed
    LineIndex lines;       // file and line of the statements traced
};

// Opens the debug window (`createdebugwindow`, the `d` key); a second call does nothing.
void openDebugWindow(Engine& e);
// The window closed by its close box.
void closeDebugWindow(Engine& e);
// Before each command while the window is open: its place, its name and its script line.
void traceCommand(Engine& e, const std::string& name);
// Each variable read while the window is open: one line, Shift-JIS.
void traceAccess(Engine& e, const std::string& lineSjis);
// After each command: with the window's step box ticked, waits until the author closes the box.
void stepPause(Engine& e);
// Debug mode: the window title shows where the text being displayed stands ("---" while skipping).
void showPlaceInTitle(Engine& e);
// "%d.txt line:%d" of an offset, through the index.
std::string debugPlace(Engine& e, int32_t offset);
