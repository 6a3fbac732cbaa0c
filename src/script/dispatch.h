// Built-in commands: a hash table from the lower-case name to the function that runs it.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>

struct Engine;
using CommandFn = void (*)(Engine&);

struct CommandTable {
    std::unordered_map<std::string, CommandFn> commands;
    void add(const char* name, CommandFn fn) { commands[name] = fn; }
    CommandFn find(const std::string& name) const {
        auto it = commands.find(name);
        return it == commands.end() ? nullptr : it->second;
    }
};

// Every family registers its commands here (one call per family file).
void registerAllCommands(CommandTable& t);
// The family of a catalogued command, or nullptr when the name is no command at all.
const char* catalogueFamily(std::string_view name);
void dispatchCommand(Engine& e, const std::string& name);
