// Buttons: screen rectangles the script defines and then waits on. A button shows part of the button
// picture when hovered, switches a sprite's cell, runs an action string, or is a piece of text (a
// custom-choice item or a text button of the page).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/input_state.h"

struct Engine;
struct CommandTable;

// Appends a button; the 512th is a fatal script error.
void addButton(Engine& e, const Button& b);
// Empties the table and resets the options (btndef).
void clearButtons(Engine& e);
// True when a custom-choice item has a button in the table.
bool cselButtonsDefined(const Engine& e);

void registerButtonCommands(CommandTable& t);
