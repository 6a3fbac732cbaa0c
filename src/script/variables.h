// Numeric and string variables, arrays, aliases and clamp ranges; the one reader of a destination
// argument (`%n`, `$n`, `?n[…]`) and the one pair of numeric stores, with and without the clamps.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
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
// Save files: the interpreter's rows (local variables, call stack, array contents), both ways.
enum class SaveRow : int;
class Serializer;
void serializeScriptRow(Engine& e, Serializer& s, SaveRow row);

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

// The one store into a string variable, and the one append (`add`, which stays linear: the text
// grows in place, its room doubling). A text longer than Variables::maxTextBytes is the fatal error
// "文字列変数が長すぎます（最大64MB）。"; the room a text grows into is claimed from the memory budget.
void storeText(Engine& e, int32_t variable, std::string text);
void appendText(Engine& e, int32_t variable, std::string_view more);
// That fatal error when a text of `length` bytes may not be stored (before a long text is copied).
void checkTextLength(Engine& e, size_t length);

// A destination argument, recognised by its first byte: `%n`, `$n` or `?n[…]`.
enum class DestinationKind { None, Number, Text, Array };
struct Destination {
    DestinationKind kind = DestinationKind::None;
    int32_t variable = 0;       // Number, Text
    ArrayReference array;       // Array
};
// How the variable's number after `%` or `$` is written: one number atom (`%%3` is the variable whose
// number is in %3), or a whole expression (`date %a+1,…` is variable a+1).
enum class VariableNumber { Atom, Expression };
// Reads a destination at scriptPos, and the blanks after it. Nothing is consumed when the first byte
// names no variable (kind None).
Destination readDestination(Engine& e, VariableNumber number = VariableNumber::Atom);
// A destination that must be a numeric (`%`) or a string (`$`) variable: its number. The first byte
// is checked before anything is consumed, so the fatal `message` (titled `caption`) shows the line up
// to the argument.
int32_t readNumberVariable(Engine& e, std::string_view messageUtf8, std::string_view captionUtf8 = "構文エラー",
                           VariableNumber number = VariableNumber::Atom);
int32_t readTextVariable(Engine& e, std::string_view messageUtf8, std::string_view captionUtf8 = "構文エラー",
                         VariableNumber number = VariableNumber::Atom);
// The fatal error for a destination of the wrong kind.
[[noreturn]] void wrongDestination(Engine& e, std::string_view messageUtf8, std::string_view captionUtf8 = "構文エラー");


void registerVariableCommands(CommandTable& t);
