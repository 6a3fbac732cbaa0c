// The main window's side of the engine: the message pump every wait runs, the window procedure that
// turns platform events into the input record and requests, and the menu bar.
#pragma once
#include <cstdint>

#include "engine/engine.h"

// Takes at most one platform event through the window procedure, and runs the 30 ms timer work of
// the modules when it is due.
bool pumpOnce(Engine& e);
// Pumps, or sleeps 5 ms when nothing is waiting.
bool pumpIdle(Engine& e);
// One pass of a wait loop: pumps or sleeps, then runs the modules' animation tick.
void waitStep(Engine& e, uint32_t sleepMs = 5);

// The window procedure: turns one platform event into the input record and requests.
void windowProc(Engine& e, const Event& ev);
// Runs a menu command (as chosen from the menu bar or posted by a script).
void menuCommand(Engine& e, int id);
// The built-in menu bar with its check marks.
void buildDefaultMenu(WindowState& w);
// Hands the menu bar to the platform, shown or not as the display mode and `deletemenu` allow.
void updateMenuBar(Engine& e);
void switchFullscreen(Engine& e, bool on);
// The close box / 終了: asks, and ends the game on yes. Returns whether the game is closing.
bool requestClose(Engine& e);
