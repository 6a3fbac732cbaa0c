// The value, string and system command families (their destinations and stores: script/variables.h).
#pragma once
#include <cstdint>

struct CommandTable;
struct Engine;

// The next number 0 … 32767 of the engine's one pseudo-random generator (rnd, rnd2 and every other
// random choice draw from it, so the platform's seed decides them all).
int32_t nextRandom(Engine& e);

void registerValueCommands(CommandTable& t);
void registerStringCommands(CommandTable& t);
void registerSystemCommands(CommandTable& t);
