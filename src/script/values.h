// State of the value and utility commands: the random generator, the version strings and the one
// CSV channel.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/script_state.h"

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

void registerValueCommands(CommandTable& t);
void registerStringCommands(CommandTable& t);
void registerSystemCommands(CommandTable& t);
