// Numeric and string variables, arrays, aliases and clamp ranges.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/script_state.h"

struct ExprOp;

struct Engine;
struct CommandTable;

// Clears aliases, arrays and clamps (start-up and re-initialisation).
void resetDefinitions(Variables& v);
void clearLocalVariables(Variables& v);
void clearAllVariables(Variables& v);
void applyClamps(Variables& v);

int32_t readNumberAtom(Engine& e);
// The same, also appending to `ops` (when given) a program that recomputes the atom.
int32_t readNumberAtom(Engine& e, std::vector<ExprOp>* ops);
// A variable number after `%` or `$`; fatal when outside 0-4095.
int32_t checkedVariableNumber(Engine& e, int32_t n);

// Reads `n[i]…` (after the `?`). mode 0: a declaration, only the number of brackets is checked;
// mode 1: exactly one index per dimension of a declared array; mode 2: all but the last. Indices
// outside 0…max are fatal. With `ops`, appends a program that pushes the number and the indices.
ArrayReference readArrayReference(Engine& e, int mode, std::vector<ExprOp>* ops = nullptr);
// The declared array of that number, or nullptr.
const ArrayRecord* findArray(const Variables& v, int32_t arrayNumber);
// Position of the element in the array's data; -1 when the indices do not fit the declaration.
int64_t arrayElementOffset(const ArrayRecord& a, const int32_t* indices, int32_t count);
int32_t getArrayElement(Engine& e, const ArrayReference& r);
void setArrayElement(Engine& e, const ArrayReference& r, int32_t value);
// Stores into a numeric variable and applies the clamps, as the clamping commands do.
void storeClamped(Engine& e, int32_t variable, int32_t value);

void registerVariableCommands(CommandTable& t);
