// Decoded statements, keyed by the offset where they start in the script buffer.
//
// The interpreter re-reads the script text every time a statement runs; this cache only spares the
// work of reading the same bytes again: a command statement remembers where its name ends and what
// the name resolves to, a numeric expression remembers where it ends and its postfix program.
// Nothing about values is cached: programs read the variables every time they run.
//
// Validity: entries depend only on the script bytes, the user commands (checked by their count,
// which only grows between initialisations) and the aliases (which never change once defined; an
// expression naming an undefined alias is an error and is never cached). The tables are emptied
// when the script is loaded again and whenever the buffer length differs from the one they were
// built for. The executor patches the buffer only at 【】 name-tag brackets, two-byte characters that
// can never be part of a command name or a numeric expression, so such a patch leaves every entry
// valid.
#pragma once
#include <cstdint>
#include <vector>

#include "script/dispatch.h"
#include "script/expression.h"

struct Engine;

struct DecodedCommand {
    int32_t end = 0;           // scriptPos after the name and its blanks
    CommandFn fn = nullptr;    // a built-in command, or
    int32_t user = -1;         // the index of a user command
    uint32_t userCount = 0;    // number of user commands when decoded
};

struct DecodedExpression {
    int32_t end = 0;
    uint32_t first = 0, count = 0;  // program in DecodeCache::ops
};

struct DecodeCache {
    int32_t builtFor = -1;  // script length the tables belong to
    std::vector<uint32_t> commandAt;     // offset -> 1 + index in commands (0: none)
    std::vector<DecodedCommand> commands;
    std::vector<uint32_t> expressionAt;  // offset -> 1 + index in expressions (0: none)
    std::vector<DecodedExpression> expressions;
    std::vector<ExprOp> ops;
};

void clearDecodeCache(Engine& e);
const DecodedCommand* findDecodedCommand(Engine& e, int32_t offset);
void rememberCommand(Engine& e, int32_t offset, const DecodedCommand& d);
const DecodedExpression* findDecodedExpression(Engine& e, int32_t offset);
void rememberExpression(Engine& e, int32_t offset, int32_t end, const std::vector<ExprOp>& program);
