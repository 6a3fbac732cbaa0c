// Start-up, the definition-section loop and shutdown.
#pragma once
#include <span>
#include <string>

#include "engine/modules.h"

struct Engine;

// Registers the commands and the engine's fixed texts; call once after the engine is made.
void initEngine(Engine& e);
// Plays the game until it ends (end, quit, fatal error). A fatal error is shown, kept in
// e.fatal, and e.exec.exitReason is "fatal". Headless runs may also end by RunEnd. Running out of
// memory (std::bad_alloc, std::length_error) or past the memory budget is a fatal error too.
void runGame(Engine& e);
// Shutdown work that must happen however the run ended.
void shutdownEngine(Engine& e);

// The module table, in floor order.
std::span<const Module* const> engineModules();
// The state dump: every module's keys.
std::string dumpState(const Engine& e);

void registerWindowCommands(struct CommandTable& t);
