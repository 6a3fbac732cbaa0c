// Numeric expressions and the conditions of `if`/`notif`.
//
// An expression is read from the script each time it runs, as items (numbers, operators,
// parentheses), rearranged into postfix order and evaluated. The reader also records a small
// postfix program for the expression, kept in the decode cache under the offset where it starts, so
// the next evaluation of the same expression can skip the reading (see decode_cache.h).
#pragma once
#include <cstdint>
#include <vector>

#include "engine/script_state.h"

struct Engine;

// One numeric expression at scriptPos; `ops`, when given, receives its program.
int32_t readExpression(Engine& e, std::vector<ExprOp>* ops);

// Runs a recorded program; false when it cannot give the result the reader would give without an
// error (a division by zero, a variable number or an index out of range): the caller then reads
// the expression again, which reports the error at its place in the script.
bool runExpressionProgram(Engine& e, const ExprOp* ops, uint32_t count, int32_t& result);

// The value of a remembered expression entry; false as for runExpressionProgram. Inline, for a
// number or a variable (most arguments) is read straight; a longer program runs in the loop above.
// (A template only so that this header need not see the whole Engine.)
// The value of a one-operation expression: a number, or a variable's.
template <class EngineT>
inline int32_t plainValue(const EngineT& e, ExprOp op) {
    return op.kind == ExprOpKind::Const ? op.value : e.vars.num[static_cast<size_t>(op.value)];
}

template <class EngineT>
inline bool rememberedValue(EngineT& e, const Decoded& d, int32_t& value) {
    if (d.count == 1) {
        value = plainValue(e, d.only);
        return true;
    }
    return runExpressionProgram(e, e.decoded.ops.data() + d.first, d.count, value);
}

// Integer arithmetic of the language: 32-bit wrapping, division truncating toward zero. Division
// and mod by zero are fatal; the quotient of the smallest number by -1 wraps.
int32_t divideChecked(Engine& e, int32_t a, int32_t b);
int32_t modChecked(Engine& e, int32_t a, int32_t b);

// The condition of `if` (negate false) or `notif` (negate true) after the command word: leaves
// scriptPos behind the condition when the rest of the line runs, else behind the line's LF.
void evaluateCondition(Engine& e, bool negate);
