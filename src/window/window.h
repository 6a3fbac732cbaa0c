// The main window's side of the engine: the message pump every wait runs, the window procedure that
// turns platform events into the input record and requests, and the menu bar.
#pragma once
#include <cstdint>
#include <optional>

#include "engine/engine.h"

// Takes at most one platform event through the window procedure, and runs the 30 ms timer work of
// the modules when it is due.
bool pumpOnce(Engine& e);
// Pumps, or when nothing is waiting sleeps until the engine has work (idle below).
bool pumpIdle(Engine& e, std::optional<uint32_t> dueAt = {});
// Runs the timer work when due, then sleeps until the player's next event, the next timer tick, the next cell of an animated picture, or
// `dueAt` (on the platform clock: the calling wait's own next step), whichever comes first, so a game
// that waits for the player takes next to no processor time.
void idle(Engine& e, std::optional<uint32_t> dueAt = {});
// The sooner of two due times (either may be empty).
std::optional<uint32_t> sooner(std::optional<uint32_t> a, std::optional<uint32_t> b, uint32_t now);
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
