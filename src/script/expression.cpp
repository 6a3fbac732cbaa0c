/*
 * Reads numeric expressions and `if`/`notif` conditions from the script, evaluates them, and
 * records them in the decode cache for the next run. readItems splits the text into items and
 * evaluates each number atom as it reads it, optionally recording the atom's ops. toPostfix orders
 * the item indices, evaluatePostfix computes the value, and readExpressionSlow joins the atom ops
 * and the operator ops in that same order into the program. readNumericArgument first tries the
 * entry remembered at scriptPos, and otherwise reads the expression and remembers it. Numeric
 * tests become Condition entries, rememberJoin adds where their `&&` ends, and
 * runRememberedCondition replays these chains until a test must be read again, where readCondition
 * takes over.
 */
#include "script/expression.h"

#include <climits>
#include <cstring>

#include "script/decode_cache.h"
#include "script/labels.h"
#include "script/reader.h"
#include "script/variables.h"
#include "engine/engine.h"
#include "core/sjis.h"

namespace {

// An item of the expression as read: a number (its value and the program that recomputes it), an
// operator (`+ - * /`, `%` for mod) or a parenthesis.
enum class ItemKind : uint8_t { Number, Operator, Paren };

struct Item {
    ItemKind kind;
    char symbol;  // operator or parenthesis
    // The Number's value, already computed when it was read; 0 for operators and parentheses.
    int32_t value;
    uint32_t opsFirst, opsCount;  // the number's program in the reader's scratch ops
};

[[noreturn]] void badExpression(Engine& e) { fatalScriptError(e, "エラー", "式が間違っています"); }

// Adds, subtracts and multiplies in unsigned arithmetic so that overflow wraps modulo 2^32 instead
// of being signed overflow; INT32_MAX + 1 comes back as INT32_MIN.
uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }

int32_t apply(Engine& e, char op, int32_t a, int32_t b) {
    switch (op) {
    case '+': return static_cast<int32_t>(u(a) + u(b));
    case '-': return static_cast<int32_t>(u(a) - u(b));
    case '*': return static_cast<int32_t>(u(a) * u(b));
    case '/': return divideChecked(e, a, b);
    // `%` is the only other symbol readItems stores for an operator.
    default: return modChecked(e, a, b);
    }
}

bool isMultiplicative(char op) { return op == '*' || op == '/' || op == '%'; }

// Rearranges items[i…] into postfix order, up to the `)` that closes a group when `inGroup`.
// Two left-associative levels: `* / mod` above `+ -`, with one pending operator for each.
void toPostfix(Engine& e, const std::vector<Item>& items, size_t& i, std::vector<uint32_t>& out, bool inGroup) {
    // Worked example: for `2+3*4-1` the output is 2 3 4 * + 1 -. `+` waits in q, `*` is emitted
    // after the 4, and the `-` flushes the `+`.
    const uint32_t none = UINT32_MAX;
    uint32_t p = none, q = none;  // pending multiplicative / additive operator (item index)
    while (i < items.size()) {
        const Item& it = items[i];
        if (it.kind == ItemKind::Number) {
            out.push_back(static_cast<uint32_t>(i++));
            if (p != none) out.push_back(p);  // p stays until the next operator replaces it
        } else if (it.kind == ItemKind::Operator) {
            if (isMultiplicative(it.symbol)) {
                p = static_cast<uint32_t>(i);
            } else {
                // An earlier additive operator is emitted when the next one arrives, which makes
                // the level left-associative: a-b+c becomes a b - c +.
                if (q != none) out.push_back(q);
                q = static_cast<uint32_t>(i);
                // A pending multiplicative operator never reaches past an additive one, so the
                // next number is not multiplied.
                p = none;
            }
            ++i;
        } else if (it.symbol == '(') {
            ++i;
            size_t before = out.size();
            // The group consumes everything up to its `)`. The pending `p` is then applied to the
            // whole group, so 2*(3+4) becomes 2 3 4 + *.
            toPostfix(e, items, i, out, true);
            if (out.size() == before) badExpression(e);  // `()`: a `)` where an operand belongs
            if (p != none) out.push_back(p);
        } else {
            // A `)` with no open group is an error.
            if (!inGroup) badExpression(e);
            ++i;
            break;
        }
    }
    // Flushes the last additive operator at the end of the expression or the group.
    if (q != none) out.push_back(q);
}

// Reads the items of one expression (the number atoms are evaluated as they are read).
void readItems(Engine& e, std::vector<Item>& items, std::vector<ExprOp>& atomOps, bool recording) {
    ScriptSource& s = e.src;
    // Whether the last item was an operand. It decides whether `-` is a sign or a subtraction, and
    // where the expression ends.
    bool operand = false;
    int depth = 0;
    auto addOperator = [&](char symbol) { items.push_back({ItemKind::Operator, symbol, 0, 0, 0}); };
    for (;;) {
        skipBlanks(e);
        char c = peek(e);
        // The end of the text ends the expression.
        if (c == '\0') return;
        if (c == '(' || c == ')') {
            items.push_back({ItemKind::Paren, c, 0, 0, 0});
            depth += c == '(' ? 1 : -1;
            if (depth > NestingGuard::limit) tooDeeplyNested(e);
            ++s.scriptPos;
            continue;
        }
        if (c == '*' || c == '+' || c == '/') {
            // A binary operator needs an operand before it.
            if (!operand) badExpression(e);
            addOperator(c);
            operand = false;
            ++s.scriptPos;
            continue;
        }
        if (c == '-') {
            // After an operand a subtraction; otherwise a sign, read as `0 -`.
            if (!operand) items.push_back({ItemKind::Number, 0, 0, 0, 0});
            // The inserted zero gets its own one-op program, a Const 0, so that the recorded
            // program matches the items one for one.
            if (!operand && recording) {
                items.back().opsFirst = static_cast<uint32_t>(atomOps.size());
                items.back().opsCount = 1;
                atomOps.push_back({ExprOpKind::Const, 0});
            }
            addOperator('-');
            operand = false;
            ++s.scriptPos;
            continue;
        }
        // `mod` is matched in any letter case and only when a blank, tab or LF follows it;
        // otherwise the text is read as a number atom.
        if ((c | 0x20) == 'm' && (s.byte(s.scriptPos + 1) | 0x20) == 'o' && (s.byte(s.scriptPos + 2) | 0x20) == 'd') {
            char after = s.byte(s.scriptPos + 3);
            if (after == ' ' || after == '\t' || after == '\n') {
                if (!operand) badExpression(e);
                addOperator('%');
                operand = false;
                s.scriptPos += 4;
                continue;
            }
        }
        // A second operand right after an operand means the expression is over. This is how a
        // comma or a comparison ends it. Parentheses must balance at that point.
        if (operand) {
            if (depth != 0) fatalScriptError(e, "エラー", "式のカッコの対応が間違っています");
            return;
        }
        // The atom's ops are the ones readNumberAtom appends from `first` on.
        uint32_t first = static_cast<uint32_t>(atomOps.size());
        int32_t value = readNumberAtom(e, recording ? &atomOps : nullptr);
        items.push_back({ItemKind::Number, 0, value, first,
                           static_cast<uint32_t>(atomOps.size()) - first});
        operand = true;
    }
}

int32_t evaluatePostfix(Engine& e, const std::vector<Item>& items, const uint32_t* postfix, size_t n) {
    int32_t stackSmall[64];
    std::vector<int32_t> stackLarge;
    int32_t* stack = stackSmall;
    // Every item pushes at most one value, so n entries bound the stack depth.
    if (n > 64) {
        stackLarge.resize(n);
        stack = stackLarge.data();
    }
    size_t depth = 0;
    for (size_t k = 0; k < n; ++k) {
        const Item& it = items[postfix[k]];
        if (it.kind == ItemKind::Number) {
            stack[depth++] = it.value;
            continue;
        }
        // An operator needs two values below it.
        if (depth < 2) badExpression(e);
        int32_t b = stack[--depth];
        int32_t a = stack[depth - 1];
        stack[depth - 1] = apply(e, it.symbol, a, b);
    }
    // A well-formed expression leaves exactly one value.
    if (depth != 1) badExpression(e);
    return stack[0];
}

ExprOpKind opKind(char symbol) {
    switch (symbol) {
    case '+': return ExprOpKind::Add;
    case '-': return ExprOpKind::Sub;
    case '*': return ExprOpKind::Mul;
    case '/': return ExprOpKind::Div;
    // `%` maps to Mod.
    default: return ExprOpKind::Mod;
    }
}

// The value always comes from the items. With `program`, the ops are appended in postfix order:
// for `1+2*3`, the ops of 1, 2 and 3, then Mul, then Add.
int32_t readExpressionSlow(Engine& e, std::vector<ExprOp>* program) {
    std::vector<Item> items;
    std::vector<ExprOp> atomOps;
    bool recording = program != nullptr;
    readItems(e, items, atomOps, recording);
    // An expression with no items at all is an error.
    if (items.empty()) badExpression(e);
    std::vector<uint32_t> post;
    size_t i = 0;
    toPostfix(e, items, i, post, false);
    int32_t value = evaluatePostfix(e, items, post.data(), post.size());
    if (recording) {
        for (uint32_t k : post) {
            const Item& it = items[k];
            if (it.kind == ItemKind::Number)
                program->insert(program->end(), atomOps.begin() + it.opsFirst,
                                atomOps.begin() + it.opsFirst + it.opsCount);
            else
                program->push_back({opKind(it.symbol), 0});
        }
    }
    return value;
}

}  // namespace

int32_t divideChecked(Engine& e, int32_t a, int32_t b) {
    if (b == 0) fatalScriptError(e, "０除算エラー", "０で除算しました。");
    // Here a / b would overflow a signed int. The quotient is given as INT32_MIN instead.
    if (a == INT32_MIN && b == -1) return INT32_MIN;
    return a / b;
}

int32_t modChecked(Engine& e, int32_t a, int32_t b) {
    if (b == 0) fatalScriptError(e, "０除算エラー", "０で剰余演算しました。");
    // Any number mod -1 is 0. Returning early also keeps INT32_MIN % -1 from overflowing.
    if (b == -1) return 0;
    return a % b;
}

int32_t readExpression(Engine& e, std::vector<ExprOp>* ops) {
    // Without `ops`, the decode cache is both used and filled. With `ops`, the expression is
    // always read, and only the given vector is filled.
    return ops ? readExpressionSlow(e, ops) : readNumericArgument(e);
}

int32_t readNumericArgument(Engine& e) {
    int32_t start = e.src.scriptPos;
    if (const Decoded* d = findDecoded(e, start, DecodedKind::Expression)) {
        int32_t value;
        // When the remembered program can't give the value, scriptPos stays at `start` and the
        // expression is read again, so any error is reported at its place.
        if (rememberedValue(e, *d, value)) {
            e.src.scriptPos = d->end;
            return value;
        }
    }
    if (e.decoded.disabled) return readExpressionSlow(e, nullptr);  // nothing is remembered
    std::vector<ExprOp> program;
    int32_t value = readExpressionSlow(e, &program);
    // The entry is kept under the expression's start and spans to where the reading stopped.
    rememberExpression(e, start, e.src.scriptPos, program);
    return value;
}

bool runExpressionProgram(Engine& e, const ExprOp* ops, uint32_t count, int32_t& result) {
    constexpr int capacity = 64;
    int32_t stack[capacity];
    int depth = 0;
    const int32_t* num = e.vars.num.data();
    for (uint32_t k = 0; k < count; ++k) {
        const ExprOp& op = ops[k];
        switch (op.kind) {
        case ExprOpKind::Const:
            // The stack has a fixed 64 slots. A deeper program returns false and is left to the
            // reader.
            if (depth == capacity) return false;
            stack[depth++] = op.value;
            break;
        case ExprOpKind::Var:
            if (depth == capacity) return false;
            stack[depth++] = num[op.value];
            break;
        case ExprOpKind::VarAt: {
            int32_t n = stack[depth - 1];
            // VarAt replaces the top value with the variable it numbers, after a range check.
            if (n < 0 || n >= Variables::count) return false;
            stack[depth - 1] = num[n];
            break;
        }
        case ExprOpKind::ArrayAt: {
            // op.value is the number of indices. Once they are popped, the value below them
            // identifies the array, and the element then replaces it.
            depth -= op.value;
            const ArrayRecord* a = findArray(e.vars, stack[depth - 1]);
            if (!a) return false;
            int64_t offset = arrayElementOffset(*a, stack + depth, op.value);
            // A negative offset means an index out of range.
            if (offset < 0) return false;
            stack[depth - 1] = a->data[static_cast<size_t>(offset)];
            break;
        }
        // The binary operators give the same results as apply, but on a zero divisor they return
        // false, so the reader can report the error.
        default: {
            int32_t b = stack[--depth];
            int32_t& a = stack[depth - 1];
            switch (op.kind) {
            case ExprOpKind::Add: a = static_cast<int32_t>(u(a) + u(b)); break;
            case ExprOpKind::Sub: a = static_cast<int32_t>(u(a) - u(b)); break;
            case ExprOpKind::Mul: a = static_cast<int32_t>(u(a) * u(b)); break;
            case ExprOpKind::Div:
                if (b == 0) return false;
                a = (a == INT32_MIN && b == -1) ? INT32_MIN : a / b;
                break;
            default:
                if (b == 0) return false;
                a = (b == -1) ? 0 : a % b;
                break;
            }
        }
        }
    }
    // The result is the bottom value of the stack.
    result = stack[0];
    return true;
}

namespace {

enum class Comparison { Equal, NotEqual, Greater, GreaterEqual, Less, LessEqual };

[[noreturn]] void badCondition(Engine& e) { fatalScriptError(e, "エラー", "if条件式が間違っています。"); }

Comparison readComparison(Engine& e) {
    skipBlanks(e);
    ScriptSource& s = e.src;
    char c = peek(e), next = s.byte(s.scriptPos + 1);
    int length = 1;
    Comparison cmp;
    // The forms accepted are = or ==, !=, <> (not equal), <, <=, >, >=.
    if (c == '=') {
        cmp = Comparison::Equal;
        if (next == '=') length = 2;
    } else if (c == '!') {
        // A `!` must be followed by `=`.
        if (next != '=') badCondition(e);
        cmp = Comparison::NotEqual;
        length = 2;
    } else if (c == '<') {
        cmp = next == '>' ? Comparison::NotEqual : next == '=' ? Comparison::LessEqual : Comparison::Less;
        if (next == '>' || next == '=') length = 2;
    } else if (c == '>') {
        cmp = next == '=' ? Comparison::GreaterEqual : Comparison::Greater;
        if (next == '=') length = 2;
    } else {
        badCondition(e);
    }
    s.scriptPos += length;
    return cmp;
}

// `sign` is -1, 0 or 1, for left below, equal to or above right.
bool holds(Comparison cmp, int sign) {
    switch (cmp) {
    case Comparison::Equal: return sign == 0;
    case Comparison::NotEqual: return sign != 0;
    case Comparison::Greater: return sign > 0;
    case Comparison::GreaterEqual: return sign >= 0;
    case Comparison::Less: return sign < 0;
    default: return sign <= 0;
    }
}

// Byte-wise, as unsigned bytes, like strcmp.
int compareTexts(const std::string& a, const std::string& b) {
    int c = std::strcmp(a.c_str(), b.c_str());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Where a comparison holds, as Decoded::holding keeps it.
uint8_t holdingMask(Comparison cmp) {
    // Sets bit sign+1 for each sign that satisfies cmp. LessEqual gives bits 0 and 1, which is 3;
    // Greater gives bit 2, which is 4.
    uint8_t mask = 0;
    for (int sign = -1; sign <= 1; ++sign)
        if (holds(cmp, sign)) mask = static_cast<uint8_t>(mask | 1u << (sign + 1));
    return mask;
}

// Whether a remembered numeric test holds; false when one of its expressions must be read afresh
// (as rememberedValue).
[[gnu::always_inline]] inline bool rememberedTest(Engine& e, const Decoded& d, bool& result) {
    int32_t left, right;
    // When both expressions are a single op, their values are read straight from the stored ops,
    // and the entries are not visited.
    if (d.plainOperands) {
        left = plainValue(e, d.leftOp);
        right = plainValue(e, d.rightOp);
    } else if (!rememberedValue(e, e.decoded.entries[d.left], left) ||
               !rememberedValue(e, e.decoded.entries[d.right], right)) {
        return false;
    }
    // The shift picks bit 0 for less, 1 for equal and 2 for greater. For left 5 and right 3 it is
    // 1-0+1 = 2, so a Greater mask (4) gives 1.
    result = (d.holding >> ((left > right) - (left < right) + 1)) & 1u;
    return true;
}

// A numeric test read once is remembered at its start as its comparison and the entries of its two
// expressions, so that the next time it neither reads blanks and operators nor looks the
// expressions up.
void rememberNumericTest(Engine& e, int32_t start, int32_t leftStart, int32_t rightStart, Comparison cmp) {
    const DecodeCache& c = e.decoded;
    const DecodeSlot* left = findDecodeSlot(c, leftStart);
    const DecodeSlot* right = findDecodeSlot(c, rightStart);
    // Nothing is remembered unless both expressions were themselves remembered as Expression
    // entries.
    if (c.disabled || !left || !right || c.entries[left->entry].kind != DecodedKind::Expression ||
        c.entries[right->entry].kind != DecodedKind::Expression)
        return;
    Decoded d;
    d.kind = DecodedKind::Condition;
    // The test's end is where its right expression stopped.
    d.end = e.src.scriptPos;
    d.holding = holdingMask(cmp);
    d.left = left->entry;
    d.right = right->entry;
    const Decoded& leftExpression = c.entries[left->entry];
    const Decoded& rightExpression = c.entries[right->entry];
    d.plainOperands = leftExpression.count == 1 && rightExpression.count == 1;
    // leftOp and rightOp are read only when plainOperands is set.
    d.leftOp = leftExpression.only;
    d.rightOp = rightExpression.only;
    rememberDecoded(e, start, d);
}

bool readTest(Engine& e) {
    int32_t start = e.src.scriptPos;
    if (const Decoded* d = findDecoded(e, start, DecodedKind::Condition)) {
        bool result;
        if (rememberedTest(e, *d, result)) {
            e.src.scriptPos = d->end;
            return result;
        }
    }
    skipBlanks(e);
    char c = peek(e);
    // `fchk`, `lchk` and string tests are read afresh each time. Only numeric tests are
    // remembered.
    if (c == 'f') {
        // The word must be exactly `fchk`; anything else starting with `f` is a bad condition.
        if (readToken(e) != "fchk") badCondition(e);
        if (e.exec.defineMode) fatalScriptError(e, "エラー", "fchk条件式は、定義ブロックでは使えません。");
        return e.fileLog.count(fileLogKey(readStringArgument(e))) != 0;
    }
    if (c == 'l') {
        if (readToken(e) != "lchk") badCondition(e);
        if (e.exec.defineMode) fatalScriptError(e, "エラー", "lchk条件式は、定義ブロックでは使えません。");
        // The label log holds the names added by jumpToLabel, so this asks whether the label was
        // ever jumped to.
        return e.labels.log.count(lowerAscii(readLabelName(e))) != 0;
    }
    // A string test begins with a quoted string or a `$` string variable.
    if (c == '"' || c == '$') {
        std::string left = readStringArgument(e);
        Comparison cmp = readComparison(e);
        std::string right = readStringArgument(e);
        return holds(cmp, compareTexts(left, right));
    }
    int32_t leftStart = e.src.scriptPos;
    int32_t left = readNumericArgument(e);
    Comparison cmp = readComparison(e);
    int32_t rightStart = e.src.scriptPos;
    int32_t right = readNumericArgument(e);
    // The test is remembered under its own start, so the next findDecoded at `start` finds a
    // Condition.
    rememberNumericTest(e, start, leftStart, rightStart, cmp);
    return holds(cmp, left < right ? -1 : left > right ? 1 : 0);
}

void skipRestOfLine(Engine& e) {
    ScriptSource& s = e.src;
    while (s.byte(s.scriptPos) != '\n' && s.byte(s.scriptPos) != '\0') ++s.scriptPos;
    // At the end of the text, scriptPos stays on the terminating zero.
    if (s.byte(s.scriptPos) == '\n') ++s.scriptPos;
}

// Notes behind the numeric test remembered at `testStart` what follows it: where the blanks and the
// join end and whether there was one, so that the next time the whole condition runs from entries.
void rememberJoin(Engine& e, int32_t testStart, int32_t testEnd, bool joined) {
    Decoded* d = findDecoded(e, testStart, DecodedKind::Condition);
    // Only an entry that ends exactly where this test ended is updated. A test that was not
    // remembered has no entry, or one that does not match.
    if (!d || d->end != testEnd) return;
    d->joinEnd = e.src.scriptPos;
    d->joined = joined;
}

// Runs the remembered tests of a condition from scriptPos, each one looked up once and the next
// reached through its link. Returns true when the condition was decided; false when a test must be
// read afresh, with scriptPos at that test.
bool runRememberedCondition(Engine& e, bool negate) {
    DecodeCache& c = e.decoded;
    Decoded* d = findDecoded(e, e.src.scriptPos, DecodedKind::Condition);
    // An entry whose join is not yet noted (joinEnd negative) stops the replay.
    while (d && d->joinEnd >= 0) {
        bool result;
        if (!rememberedTest(e, *d, result)) return false;
        // For `if`, a true test lets the line go on; for `notif`, a false one does.
        bool goOn = result != negate;
        e.src.scriptPos = d->joinEnd;
        // The first test that fails skips the rest of the line.
        if (!goOn) {
            skipRestOfLine(e);
            return true;
        }
        // With no `&` after the last test, the condition holds, and scriptPos sits where the rest
        // of the line starts.
        if (!d->joined) return true;
        if (d->nextTest != UINT32_MAX) {
            d = &c.entries[d->nextTest];
            continue;
        }
        Decoded* next = findDecoded(e, e.src.scriptPos, DecodedKind::Condition);
        // The link to the next test is found once, on the first replay, and kept in nextTest.
        if (next) d->nextTest = static_cast<uint32_t>(next - c.entries.data());
        d = next;
    }
    // scriptPos was advanced only past tests that passed, so it is at the first test that must be
    // read.
    return false;
}

// The condition read from scriptPos, its tests remembered on the way. Kept out of line, so that
// the remembered path does not pay for the reader's registers.
[[gnu::noinline]] void readCondition(Engine& e, bool negate) {
    for (;;) {
        int32_t testStart = e.src.scriptPos;
        bool goOn = readTest(e) != negate;
        int32_t testEnd = e.src.scriptPos;
        skipBlanks(e);
        // Both `&` and `&&` join tests.
        bool more = peek(e) == '&';
        if (more) {
            ++e.src.scriptPos;
            if (peek(e) == '&') ++e.src.scriptPos;
        }
        // Called after the join is read, so joinEnd lies past the `&`s.
        rememberJoin(e, testStart, testEnd, more);
        if (!goOn) {
            skipRestOfLine(e);
            return;
        }
        if (!more) return;
    }
}

}  // namespace

// `if` needs every test true, `notif` every test false; the first test that decides ends the
// reading, so later tests are not read.
void evaluateCondition(Engine& e, bool negate) {
    // Reading resumes at the test where the replay stopped; the tests before it have already
    // passed.
    if (!runRememberedCondition(e, negate)) readCondition(e, negate);
}
