// The `%n` argument of commands that store their result in a numeric variable.
#pragma once
#include <cstdint>
#include <string_view>

struct Engine;
// Reads `%n` and returns n; anything else is the fatal error `messageUtf8` titled "構文エラー".
int32_t readNumericVariable(Engine& e, std::string_view messageUtf8);
void setNumericVariable(Engine& e, int32_t n, int32_t value);
