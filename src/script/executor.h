// The executor loop: classifies the statement at scriptPos and runs it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/script_state.h"

struct Engine;

void executeScript(Engine& e, bool defineMode);
void resetGame(Engine& e);
// Reads the command name at scriptPos (remembered by offset) and runs the command.
void runCommandStatement(Engine& e);
// Shows a text line (or a piece of one) through the text renderer.
void runTextLine(Engine& e);
void registerExecutorCommands(struct CommandTable& t);
void registerControlCommands(struct CommandTable& t);
