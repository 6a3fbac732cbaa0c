// Click and timer traps: a label jumped to, between statements, when the player clicks or time runs out.
#pragma once
#include <cstdint>
#include <string>

#include "engine/input_state.h"

struct Engine;
// Runs between statements: jumps to a trap's label when it fires.
void pollTraps(Engine& e);
void registerTrapCommands(struct CommandTable& t);
void registerWaitCommands(struct CommandTable& t);
