// The script checker for authors (tools/velmora-check): reads a game folder as the engine does (its
// loader, label scan, archives and argument readers) and reports, without running the game, what
// would stop or break it: unknown commands and commands of families not built yet, jumps to labels
// that do not exist, labels defined twice, pictures, sounds and movies named by literal strings that
// are neither loose files nor archive entries, text in the definition section, and script errors
// the readers meet in arguments.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Engine;

struct CheckFinding {
    std::string file;     // "0.txt", or the packed script's name
    int line = 0;
    std::string message;  // UTF-8
    bool note = false;    // what the checker understood (the first line's options), not a problem
    int32_t offset = 0;   // in the script buffer, for the order of the report
};

struct CheckReport {
    std::vector<CheckFinding> findings;  // in script order, notes first
    int commands = 0;                    // command statements read
    int labels = 0;                      // labels in the table
    int problems() const;
};

// Checks the game in the engine's game folder (e.files); the engine is made with initEngine and
// runs nothing.
CheckReport checkGame(Engine& e);
// One finding in the compiler form "0.txt:12: message".
std::string formatFinding(const CheckFinding& f);
