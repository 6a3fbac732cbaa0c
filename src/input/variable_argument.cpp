/*
 * Reads `%n` arguments, checking the '%' and the number through checkedVariableNumber, and stores
 * into numeric variables, reapplying clamps when any exist.
 */
#include "input/variable_argument.h"

#include "script/reader.h"
#include "engine/engine.h"
#include "script/variables.h"

int32_t readNumericVariable(Engine& e, std::string_view message) {
    skipBlanks(e);
    if (peek(e) != '%') fatalScriptError(e, "構文エラー", message);
    ++e.src.scriptPos;
    int32_t n = checkedVariableNumber(e, readNumberAtom(e));
    skipBlanks(e);
    return n;
}

void setNumericVariable(Engine& e, int32_t n, int32_t value) {
    e.vars.num[static_cast<size_t>(n)] = value;
    if (e.vars.anyClamp) applyClamps(e.vars);
}
