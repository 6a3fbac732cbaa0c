// Value commands: assignment, arithmetic, random numbers, trigonometry, date and time, version,
// the result register and the name tag of a pretextgosub line.
#include "script/values.h"

#include <climits>
#include <cmath>

#include "core/sjis.h"
#include "script/decode_cache.h"
#include "script/dispatch.h"
#include "script/expression.h"
#include "script/reader.h"
#include "engine/engine.h"
#include "script/variables.h"

namespace {

// Reads a numeric variable with no range check of its own, so callers pass numbers that
// readNumberVariable or checkedVariableNumber already validated.
int32_t numberAt(const Engine& e, int32_t variable) { return e.vars.num[static_cast<size_t>(variable)]; }

// The sum is done in unsigned arithmetic so that it wraps instead of overflowing: INT32_MAX plus 1
// gives INT32_MIN, with no undefined behaviour.
int32_t wrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

// The first byte of the destination chooses how the value is read: a number for `%` and `?`, a
// string for `$`. wrongDestination never returns, so a None destination goes no further.
void cmdMov(Engine& e) {
    Destination d = readDestination(e);
    if (d.kind == DestinationKind::None) wrongDestination(e, "movの第一引数は数字／文字変数／配列です。");
    expectComma(e);
    if (d.kind == DestinationKind::Number) storeClamped(e, d.variable, readNumericArgument(e));
    else if (d.kind == DestinationKind::Text) storeText(e, d.variable, readStringArgument(e));
    else setArrayElement(e, d.array, readNumericArgument(e));
}

// mov3 … mov10: N values into N consecutive variables.
template <int N>
void cmdMovN(Engine& e) {
    // Built once for each N, the first time that instantiation runs.
    static const std::string message = "mov" + std::to_string(N) + "の第一引数は数字変数です。";
    int32_t first = readNumberVariable(e, message);
    // Checks the last variable of the run before anything is stored, so mov3 %4094,… fails without
    // writing %4094 or %4095.
    checkedVariableNumber(e, first + N - 1);
    for (int k = 0; k < N; ++k) {
        expectComma(e);
        storeClamped(e, first + k, readNumericArgument(e));
    }
}

// movl ?a[i]…,v0,v1,…: fills the last dimension, every value required.
void cmdMovl(Engine& e) {
    // Only an array may follow, so the `?` is required and consumed here rather than by
    // readDestination.
    skipBlanks(e);
    if (peek(e) != '?') wrongDestination(e, "movlの第一引数は?数字です。", "エラー");
    ++e.src.scriptPos;
    // Mode 2 wants every index but the last and is fatal for an undeclared array, so `a` below
    // cannot be null.
    ArrayReference r = readArrayReference(e, 2);
    const ArrayRecord* a = findArray(e.vars, r.arrayNumber);
    int32_t last = a->dimensionCount - 1;
    int32_t count = a->maxIndex[last] + 1;
    // Widening the reference to the full dimension count lets the loop fill the last slot. After
    // dim ?1[2][3], movl ?1[1],a,b,c,d writes ?1[1][0] … ?1[1][3] and needs exactly four values.
    r.indexCount = a->dimensionCount;
    for (int32_t k = 0; k < count; ++k) {
        expectComma(e);
        r.indices[last] = k;
        setArrayElement(e, r, readNumericArgument(e));
    }
}

// `add %n,expression` run before: the destination and the expression it links to, one look-up.
bool addRemembered(Engine& e) {
    // The cache entry sits at the add's first argument. Its `argument` field is UINT32_MAX until
    // linkAddArgument has linked a numeric expression to it.
    const Decoded* d = findDecoded(e, e.src.scriptPos, DecodedKind::Destination);
    if (!d || d->argument == UINT32_MAX) return false;
    const Decoded& argument = e.decoded.entries[d->argument];
    int32_t value;
    // If the remembered expression cannot give a value, scriptPos is still untouched and cmdAdd
    // reads the line normally.
    if (!rememberedValue(e, argument, value)) return false;
    e.src.scriptPos = argument.end;
    // Jumps past the expression and adds with the same wrapping sum as the slow path.
    storeClamped(e.vars, d->variable, wrapAdd(numberAt(e, d->variable), value));
    return true;
}

// Links the destination remembered at `start` to the expression remembered at `argumentStart`.
void linkAddArgument(Engine& e, int32_t start, int32_t argumentStart) {
    // Links only a numeric destination, and only when both pieces were remembered. The link is the
    // expression's position in the entries vector, taken by pointer difference.
    Decoded* d = findDecoded(e, start, DecodedKind::Destination);
    const Decoded* argument = findDecoded(e, argumentStart, DecodedKind::Expression);
    if (d && argument && static_cast<DestinationKind>(d->destination) == DestinationKind::Number)
        d->argument = static_cast<uint32_t>(argument - e.decoded.entries.data());
}

// The fast path first; otherwise start is taken before the destination is read, because that is
// the position addRemembered looks up.
void cmdAdd(Engine& e) {
    if (addRemembered(e)) return;
    int32_t start = e.src.scriptPos;
    Destination d = readDestination(e);
    if (d.kind != DestinationKind::Number && d.kind != DestinationKind::Text)
        wrongDestination(e, "addの第一引数は数字／文字変数です。");
    expectComma(e);
    // A text add appends in place and is never linked.
    if (d.kind == DestinationKind::Text) {
        appendText(e, d.variable, readStringArgument(e));
        return;
    }
    // Recorded before the expression is read, since the expression is remembered at its own start.
    int32_t argumentStart = e.src.scriptPos;
    int32_t value = readNumericArgument(e);
    linkAddArgument(e, start, argumentStart);
    storeClamped(e, d.variable, wrapAdd(numberAt(e, d.variable), value));
}

using Arithmetic = int32_t (*)(Engine&, int32_t, int32_t);

// One template serves sub, mul, div and mod. op gets the current value and the argument, and its
// result goes through the clamped store.
template <Arithmetic op>
void arithmetic(Engine& e, const char* message) {
    int32_t v = readNumberVariable(e, message);
    expectComma(e);
    int32_t value = readNumericArgument(e);
    storeClamped(e, v, op(e, numberAt(e, v), value));
}

// Like wrapAdd, it wraps through unsigned arithmetic; multiply does the same.
int32_t subtract(Engine&, int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t multiply(Engine&, int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

void cmdSub(Engine& e) { arithmetic<subtract>(e, "subの第一引数は数字変数です。"); }
void cmdMul(Engine& e) { arithmetic<multiply>(e, "mulの第一引数は数字変数です。"); }
void cmdDiv(Engine& e) { arithmetic<divideChecked>(e, "divの第一引数は数字変数です。"); }
void cmdMod(Engine& e) { arithmetic<modChecked>(e, "modの第一引数は数字変数です。"); }

// Adding 1 to INT32_MAX wraps to INT32_MIN before the clamps apply; dec wraps the other way.
void cmdInc(Engine& e) {
    int32_t v = readNumberVariable(e, "incの引数は数字変数です。");
    storeClamped(e, v, wrapAdd(numberAt(e, v), 1));
}

void cmdDec(Engine& e) {
    int32_t v = readNumberVariable(e, "decの引数は数字変数です。");
    storeClamped(e, v, wrapAdd(numberAt(e, v), -1));
}

}  // namespace

// The C library generator the games were made with: 15-bit results.
int32_t nextRandom(Engine& e) {
    // The state is unsigned, so the multiply-add wraps modulo 2^32. From a state of 0 the new
    // state is 2531011, and 2531011 >> 16 gives 38.
    uint32_t& state = e.values.randomState;
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 0x7FFF);
}

namespace {

// rnd %v,n: 0 … n-1 (a negative n works like its absolute value; 0 gives 0).
void cmdRnd(Engine& e) {
    int32_t v = readNumberVariable(e, "rndの第一引数は数字変数です。");
    expectComma(e);
    int32_t range = readNumericArgument(e);
    int32_t r = nextRandom(e);
    // r is 0 … 32767, and C++ % takes the sign of the dividend, so a negative range still gives 0
    // … |n|-1: 38 % -6 is 2. The 64-bit cast keeps a range of INT32_MIN well-defined.
    storeClamped(e, v, range == 0 ? 0 : static_cast<int32_t>(r % static_cast<int64_t>(range)));
}

// rnd2 %v,a,b: a … b.
void cmdRnd2(Engine& e) {
    int32_t v = readNumberVariable(e, "rnd2の第一引数は数字変数です。");
    expectComma(e);
    int32_t low = readNumericArgument(e);
    expectComma(e);
    int32_t high = readNumericArgument(e);
    // high - low + 1 with wrapping: 3,8 gives 6, and r = 38 stores 3 + 2 = 5. With 8,3 the range
    // is -4 and r % -4 is 0 … 3, so results run 8 … 11. A range that wraps to 0 stores low.
    int32_t range = wrapAdd(static_cast<int32_t>(static_cast<uint32_t>(high) - static_cast<uint32_t>(low)), 1);
    int32_t r = nextRandom(e);
    storeClamped(e, v, range == 0 ? low : wrapAdd(low, static_cast<int32_t>(r % static_cast<int64_t>(range))));
}

// Thousandths of sin/cos/tan of an angle in degrees, with the engine's value of pi; halves round
// away from zero. Results beyond the 32-bit range (tan near 90°) are held at its ends.
template <double (*f)(double)>
void trigonometry(Engine& e, const char* message) {
    int32_t v = readNumberVariable(e, message);
    expectComma(e);
    int32_t degrees = readNumericArgument(e);
    // The degrees are converted with the engine's constant for pi, then scaled to thousandths.
    double r = f(degrees * (3.1415927 / 180.0)) * 1000.0;
    // Adding ±0.5 and letting the cast truncate toward zero rounds halves away from zero: 0.5
    // becomes 1, and -500.5 becomes -500.
    r = r >= 0 ? r + 0.5 : r - 0.5;
    int32_t result = r >= 2147483647.0 ? INT32_MAX : r <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(r);
    storeClamped(e, v, result);
}

// Each wrapper is one non-overloaded double(double) function that the template can take, since
// std::sin and the others are overloaded.
double sine(double x) { return std::sin(x); }
double cosine(double x) { return std::cos(x); }
double tangent(double x) { return std::tan(x); }

void cmdSin(Engine& e) { trigonometry<sine>(e, "sinの第一引数は数字変数です。"); }
void cmdCos(Engine& e) { trigonometry<cosine>(e, "cosの第一引数は数字変数です。"); }
void cmdTan(Engine& e) { trigonometry<tangent>(e, "tanの第一引数は数字変数です。"); }

// Three numeric destinations whose numbers are whole expressions; not clamped.
void storeThree(Engine& e, const char* const messages[3], const int values[3]) {
    // All three variable numbers are read, each as a whole expression, before any store. An error
    // in the third argument therefore leaves the first two unchanged.
    int32_t v[3];
    for (int k = 0; k < 3; ++k) {
        if (k > 0) expectComma(e);
        v[k] = readNumberVariable(e, messages[k], "構文エラー", VariableNumber::Expression);
    }
    for (int k = 0; k < 3; ++k) storeUnclamped(e, v[k], values[k]);
}

void cmdDate(Engine& e) {
    static const char* const messages[3] = {"dateの第一引数は数字変数です。", "dateの第ニ引数は数字変数です。",
                                            "dateの第三引数は数字変数です。"};
    LocalTime t = e.platform.localTime();
    // Keeps only the year's last two digits.
    const int values[3] = {t.year % 100, t.month, t.day};
    storeThree(e, messages, values);
}

void cmdTime(Engine& e) {
    static const char* const messages[3] = {"timeの第一引数は数字変数です。", "timeの第ニ引数は数字変数です。",
                                            "timeの第三引数は数字変数です。"};
    LocalTime t = e.platform.localTime();
    const int values[3] = {t.hour, t.minute, t.second};
    storeThree(e, messages, values);
}

// Always stores the same constant, through the clamped store, so an intlimit on the variable
// applies.
void cmdGetversion(Engine& e) {
    int32_t v =
        readNumberVariable(e, "getversionの第一引数は数字変数です。", "構文エラー", VariableNumber::Expression);
    storeClamped(e, v, 282);
}

// Both strings are read before either is stored.
void cmdVersionstr(Engine& e) {
    std::string first = readStringArgument(e);
    expectComma(e);
    std::string second = readStringArgument(e);
    e.values.versionStrings[0] = first;
    e.values.versionStrings[1] = second;
}

void cmdGetret(Engine& e) {
    Destination d = readDestination(e);
    switch (d.kind) {
    // For an array destination the number result is stored.
    case DestinationKind::Number: storeClamped(e, d.variable, e.result.number); break;
    case DestinationKind::Text: storeText(e, d.variable, e.result.text); break;
    case DestinationKind::Array: setArrayElement(e, d.array, e.result.number); break;
    default: wrongDestination(e, "getretの第一引数は数字／文字変数／配列です。");
    }
}

// gettag dest,dest,…: the fields of the name tag `[a/b/…]` of the line that called the pretextgosub
// routine; the stacked return offset then moves behind the tag, so the text after it is shown.
void cmdGettag(Engine& e) {
    CallStack& st = e.stack;
    ScriptSource& s = e.src;
    // The top stack entry must be a script offset within the source; otherwise the routine was not
    // entered with a pushed return position.
    if (st.depth == 0 || st.entries[st.depth - 1] < 0 || st.entries[st.depth - 1] > s.length)
        fatalScriptError(e, "スタックエラー", "gettagはpretextgosubのサブルーチンの中でしか使えません。");
    int32_t p = st.entries[st.depth - 1];
    // p walks the tag in the source while scriptPos stays on gettag's own argument list.
    if (s.byte(p) == '[') ++p;
    bool closed = false;
    for (;;) {
        Destination d = readDestination(e);
        if (d.kind != DestinationKind::Number && d.kind != DestinationKind::Text)
            fatalScriptError(e, "エラー", "gettag指定が間違っています。");
        // Once the tag has run out, any further destinations get "" or 0.
        closed = closed || s.byte(p) == ']' || s.byte(p) == '\0';
        if (d.kind == DestinationKind::Text) {
            std::string field;
            while (!closed && s.byte(p) != '/' && s.byte(p) != ']' && s.byte(p) != '\0') {
                // A Shift-JIS lead byte and its partner are copied together, so a second byte
                // equal to `/` or `]` does not end the field.
                bool pair = isSjisLead(static_cast<unsigned char>(s.byte(p))) && s.byte(p + 1) != '\0';
                field.append(s.at(p), pair ? 2 : 1);
                p += pair ? 2 : 1;
            }
            storeText(e, d.variable, std::move(field));
        } else if (closed) {
            storeUnclamped(e, d.variable, 0);
        } else {
            // readNumberAtom reads at scriptPos, so the position is swapped to the tag and back.
            // For [abc/3] with gettag $1,%2 the result is $1 = "abc" and %2 = 3.
            int32_t list = s.scriptPos;
            s.scriptPos = p;
            int32_t value = readNumberAtom(e);
            p = s.scriptPos;
            s.scriptPos = list;
            storeUnclamped(e, d.variable, value);
        }
        if (!acceptComma(e)) break;
        // Steps over the `/` between fields, and the blanks after it, unless the tag is already
        // closed.
        closed = closed || s.byte(p) == ']' || s.byte(p) == '\0';
        if (!closed) {
            ++p;  // the `/`
            while (isBlank(s.byte(p))) ++p;
        }
    }
    // Moves past every `]` that closes the tag.
    if (s.byte(p) == ']')
        while (s.byte(p) == ']') ++p;
    // The stacked return position now points behind the tag, so the text after the tag is what
    // gets shown on return.
    st.entries[st.depth - 1] = p;
}

}  // namespace

// mov through dec use addLeavingPage, while rnd onward use add.
void registerValueCommands(CommandTable& t) {
    t.addLeavingPage("mov", cmdMov);
    t.addLeavingPage("mov3", cmdMovN<3>);
    t.addLeavingPage("mov4", cmdMovN<4>);
    t.addLeavingPage("mov5", cmdMovN<5>);
    t.addLeavingPage("mov6", cmdMovN<6>);
    t.addLeavingPage("mov7", cmdMovN<7>);
    t.addLeavingPage("mov8", cmdMovN<8>);
    t.addLeavingPage("mov9", cmdMovN<9>);
    t.addLeavingPage("mov10", cmdMovN<10>);
    t.addLeavingPage("movl", cmdMovl);
    t.addLeavingPage("add", cmdAdd);
    t.addLeavingPage("sub", cmdSub);
    t.addLeavingPage("mul", cmdMul);
    t.addLeavingPage("div", cmdDiv);
    t.addLeavingPage("mod", cmdMod);
    t.addLeavingPage("inc", cmdInc);
    t.addLeavingPage("dec", cmdDec);
    t.add("rnd", cmdRnd);
    t.add("rnd2", cmdRnd2);
    t.add("sin", cmdSin);
    t.add("cos", cmdCos);
    t.add("tan", cmdTan);
    t.add("date", cmdDate);
    t.add("time", cmdTime);
    t.add("getversion", cmdGetversion);
    t.add("versionstr", cmdVersionstr);
    t.add("getret", cmdGetret);
    t.add("gettag", cmdGettag);
}
