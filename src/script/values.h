// State of the value and utility commands: the random generator, the version strings and the one
// CSV channel.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "script/variables.h"

struct CsvChannel {
    std::string name;            // as the script gave it; empty: closed
    bool writing = false;
    bool scrambled = false;      // the "rc"/"wc" modes: every byte XOR the packed script's key
    bool firstRecord = false;    // writing: no record written since csvopen
    bool refused = false;        // writing outside the allowed folders: records are dropped
    bool atEnd = false;          // a read met the end of the file
    std::string path;            // writing: the file on disk
    std::vector<char> bytes;     // reading: the whole file; writing: everything written so far
    size_t readPos = 0;
};

struct Values {
    uint32_t randomState = 0;  // the generator of rnd/rnd2; initEngine seeds it from the platform
    std::string versionStrings[2];  // set by `versionstr`, shown in the version box
    CsvChannel csv;
    int32_t testNumbers[2] = {0, 0};  // the two sprite numbers `testfunc` shows
};

struct Engine;
struct CommandTable;

// A destination argument, recognised by its first byte: `%n`, `$n` or `?n[…]`.
enum class DestinationKind { None, Number, Text, Array };
struct Destination {
    DestinationKind kind = DestinationKind::None;
    int32_t variable = 0;       // Number, Text
    ArrayReference array;       // Array
};
// Reads a destination at scriptPos; with `numberIsExpression` the variable number after `%`/`$` is a
// whole expression (`date %a+1,…`). Nothing is consumed when the first byte names no variable.
Destination readDestination(Engine& e, bool numberIsExpression = false);
// Fatal error for a destination of the wrong kind (caption "構文エラー" unless given).
[[noreturn]] void wrongDestination(Engine& e, const char* messageUtf8, const char* captionUtf8 = "構文エラー");
// The next number 0 … 32767 of the engine's one pseudo-random generator (rnd, rnd2 and every other
// random choice draw from it, so the platform's seed decides them all).
int32_t nextRandom(Engine& e);
// Writes and closes an open CSV file (csvclose, and when the engine shuts down).
void closeCsvChannel(Engine& e);

void registerValueCommands(CommandTable& t);
void registerStringCommands(CommandTable& t);
void registerFileCommands(CommandTable& t);
void registerSystemCommands(CommandTable& t);
