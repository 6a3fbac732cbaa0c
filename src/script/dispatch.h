// Built-in commands: a hash table from the lower-case name to the function that runs it.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/script_state.h"

struct Engine;
// Every family registers its commands here (one call per family file).
void registerAllCommands(CommandTable& t);
// The family of a catalogued command, or nullptr when the name is no command at all.
const char* catalogueFamily(std::string_view name);
void dispatchCommand(Engine& e, const std::string& name);
