// Argument readers: every command reads its own arguments at scriptPos with these.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/engine.h"

struct Engine;

// Builds the report and throws ScriptError; caption and message are UTF-8 source texts or Shift-JIS
// already (see fatalSjis).
[[noreturn]] void fatalScriptError(Engine& e, std::string_view captionUtf8, std::string_view messageUtf8);
[[noreturn]] void fatalSjis(Engine& e, const std::string& captionSjis, const std::string& messageSjis);
// The report fatalSjis throws, built at the current script position without throwing it.
ScriptError scriptErrorReport(Engine& e, const std::string& captionSjis, const std::string& messageSjis);

// Bounds how deeply the readers nest (`%%…`, `[…]`, parentheses, string choices), so that a broken
// script ends in a script error instead of exhausting the stack.
struct NestingGuard {
    static constexpr int limit = 256;
    explicit NestingGuard(Engine& e);
    ~NestingGuard();
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    Engine& e;
};
[[noreturn]] void tooDeeplyNested(Engine& e);

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
// The byte at scriptPos, and stepping over blanks: every argument reader starts with them, so they
// are inline.
inline char peek(Engine& e) { return e.src.byte(e.src.scriptPos); }
inline void skipBlanks(Engine& e) {
    while (isBlank(e.src.byte(e.src.scriptPos))) ++e.src.scriptPos;
}
void skipBlanksAndLines(Engine& e);
void expectComma(Engine& e);
// True (and steps over it) when the next non-blank byte is a comma.
bool acceptComma(Engine& e);
std::string readToken(Engine& e);
// Decimal digits at text[index]; advances index.
int32_t readNumber(Engine& e, const char* text, int32_t& index);
int32_t readNumericArgument(Engine& e);
std::string readStringArgument(Engine& e);
std::string readStringTerm(Engine& e);
int32_t readColour(Engine& e, const char* sixDigits);
// The `#rrggbb` argument form: checks the `#`, reads and steps over seven bytes.
int32_t readColourArgument(Engine& e);
// How the file log compares names: lower case, `/` taken as `\`.
std::string fileLogKey(std::string name);
