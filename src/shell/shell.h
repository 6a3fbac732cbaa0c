// Start-up, the definition-section loop and shutdown.
#pragma once
#include <span>
#include <string>

#include "engine/modules.h"

struct Engine;

// Registers the commands and the engine's fixed texts; call once after the engine is made.
void initEngine(Engine& e);
// Plays the game until it ends (end, quit, fatal error). A fatal error is shown, kept in
// e.fatal, and e.exec.exitReason is "fatal". Headless runs may also end by RunEnd.
void runGame(Engine& e);
// Shutdown work that must happen however the run ended.
void shutdownEngine(Engine& e);

// The single-instance guard: a lock file in the save folder. Returns the descriptor, or -1 when
// another copy holds it.
int acquireInstanceLock(const std::string& saveDir);
// A private temporary folder under $TMPDIR; removeTree deletes it at exit.
std::string makeTempDir();
void removeTree(const std::string& dir);

// The module table, in floor order.
std::span<const Module* const> engineModules();
// The state dump: every module's keys.
std::string dumpState(const Engine& e);

void registerWindowCommands(struct CommandTable& t);
