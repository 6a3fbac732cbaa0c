// The executor loop: classifies the statement at scriptPos and runs it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/script_state.h"

struct Engine;

void executeScript(Engine& e, bool defineMode);
void resetGame(Engine& e);
// Runs the command at scriptPos: `cached` is the one remembered there (findDecoded), or nullptr
// when the name is to be read.
void runCommandStatement(Engine& e, const Decoded* cached);
// Shows a text line (or a piece of one) through the text renderer.
void runTextLine(Engine& e);
void registerExecutorCommands(struct CommandTable& t);
void registerControlCommands(struct CommandTable& t);
