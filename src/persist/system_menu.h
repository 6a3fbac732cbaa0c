// The player's system actions: the right-click menu, its slot screens and confirmations, and the
// commands that set them up. What the actions share lives here.
#pragma once
#include <cstdint>
#include <string>

#include "core/surface.h"
#include "text/choices.h"

struct Engine;
struct CommandTable;

// The screen as the action found it, and the darkened copy the menus draw over (made on first use).
struct MenuScene {
    Surface scene, display;
    Surface backdrop;
};

// Keeps the screen so that it can be put back when the menu ends.
MenuScene keepScreen(Engine& e);
// The darkened screen without the message window, shown at once; made once per action.
const Surface& menuBackdrop(Engine& e, MenuScene& m);
// Shows the backdrop again (what a menu drew over it goes).
void showBackdrop(Engine& e, const Surface& backdrop);
// Puts the kept screen back and shows it.
void restoreScreen(Engine& e, const MenuScene& m);
// The menu's glyph grid (menusetwindow).
CharacterGrid menuGrid(const Engine& e);

// The confirmation: 1 yes, 0 no, -1 cancelled (right click, Esc).
int confirm(Engine& e, const Surface& backdrop, const std::string& questionSjis);
// The slot screen: the chosen slot (1-based) and its name, or -1 when the player left it.
int slotScreen(Engine& e, const Surface& backdrop, bool saving, std::string& slotName);
// The line the slot screens and the dialog show for slot i of n (1-based).
std::string slotLine(Engine& e, int slot, int slots);
// Whether the slot's save file exists.
bool slotExists(Engine& e, int slot);

// The system action: code -1 is the player's right click, else an action code; returns whether the
// wait that called it must hand control back (subroutine entered, reset requested, game loaded).
bool systemAction(Engine& e, int code);
void registerSystemMenuCommands(CommandTable& t);
