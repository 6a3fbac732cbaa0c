/*
 * Holds numeric and string variables, arrays, aliases and clamp ranges, and parses the script
 * arguments that name or read them. readDestination and readNumberAtom read from scriptPos, and
 * readDestination uses the decode cache so that a destination with a written-out number is parsed
 * only once. Arrays are kept as flat vectors with dimensions in row-major order, found through a
 * map from array number to position. dim, numalias, stralias and intlimit add definitions, which
 * resetDefinitions clears again. Errors in the script are fatal through fatalScriptError or
 * fatalSjis.
 */
#include "script/variables.h"

#include <algorithm>

#include "core/sjis.h"
#include "script/decode_cache.h"
#include "script/dispatch.h"
#include "script/expression.h"
#include "script/reader.h"
#include "engine/engine.h"
#include "platform/memory_budget.h"

// Clamp bounds go back to -1 and anyClamp to false. Among the code here, only intlimit sets
// anyClamp again.
void resetDefinitions(Variables& v) {
    v.arrays.clear();
    v.arrayIndex.clear();
    v.numAliases.clear();
    v.strAliases.clear();
    v.numAliasIndex.clear();
    v.strAliasIndex.clear();
    v.clampMin.fill(-1);
    v.clampMax.fill(-1);
    v.clamped.clear();
    v.anyClamp = false;
}

void clearLocalVariables(Variables& v) {
    // Clears variables below globalBorder, kept within 0 … count: a border of 200 clears 0 … 199,
    // a negative border clears none, and one above count clears all.
    int border = v.globalBorder < 0 ? 0 : (v.globalBorder > Variables::count ? Variables::count : v.globalBorder);
    for (int i = 0; i < border; ++i) {
        v.num[static_cast<size_t>(i)] = 0;
        v.str[static_cast<size_t>(i)].clear();
    }
}

void clearAllVariables(Variables& v) {
    v.num.fill(0);
    for (std::string& s : v.str) s.clear();
}

namespace {

[[noreturn]] void textTooLong(Engine& e) {
    // The size in the message comes from maxTextBytes shifted down by 20 bits, so the text follows
    // the constant.
    fatalSjis(e, sj("エラー"),
              sj("文字列変数が長すぎます（最大") + std::to_string(Variables::maxTextBytes >> 20) + sj("MB）。"));
}

}  // namespace

void checkTextLength(Engine& e, size_t length) {
    if (length > Variables::maxTextBytes) textTooLong(e);
}

void storeText(Engine& e, int32_t variable, std::string text) {
    checkTextLength(e, text.size());
    e.vars.str[static_cast<size_t>(variable)] = std::move(text);
}

void appendText(Engine& e, int32_t variable, std::string_view more) {
    std::string& s = e.vars.str[static_cast<size_t>(variable)];
    // The test is written as a subtraction so that s.size() + more.size() cannot overflow. Every
    // store checks the length, so s.size() never exceeds the maximum.
    if (more.size() > Variables::maxTextBytes - s.size()) textTooLong(e);
    size_t needed = s.size() + more.size();
    if (needed > s.capacity()) {
        // Room at least doubles, capped at the maximum, so repeated appends stay linear: capacity
        // 100 and need 120 reserve 200. The room is claimed from the memory budget before the
        // reserve.
        size_t room = std::min(std::max(needed, 2 * s.capacity()), Variables::maxTextBytes);
        claimMemory(room);
        s.reserve(room);
    }
    s.append(more);
}

int32_t checkedVariableNumber(Engine& e, int32_t n) {
    // Both a negative number and one equal to count are fatal.
    if (n < 0 || n >= Variables::count)
        fatalSjis(e, sj("エラー"), sj("変数番号") + std::to_string(n) + sj("は0～4095の範囲外です。"));
    return n;
}

// A `%n` or `$n` destination whose number is written out (a number or an alias) is remembered at its
// start, so that the next time it is not read again.
Destination readDestination(Engine& e, VariableNumber number) {
    int32_t start = e.src.scriptPos;
    // The lookup uses the position before any blanks, the same key the entry is stored under.
    if (const Decoded* cached = findDecoded(e, start, DecodedKind::Destination)) {
        e.src.scriptPos = cached->end;
        Destination d;
        d.kind = static_cast<DestinationKind>(cached->destination);
        d.variable = cached->variable;
        return d;
    }
    skipBlanks(e);
    Destination d;
    char c = peek(e);
    bool fixed = false;
    if (c == '%' || c == '$') {
        ++e.src.scriptPos;
        d.kind = c == '%' ? DestinationKind::Number : DestinationKind::Text;
        std::vector<ExprOp> ops;
        // In Expression mode no ops are collected, so such a destination is never remembered.
        int32_t n = number == VariableNumber::Expression ? readNumericArgument(e) : readNumberAtom(e, &ops);
        d.variable = checkedVariableNumber(e, n);
        // Only a number that is a single constant, such as `%5` or an alias, is remembered. Forms
        // like `%%5` depend on another variable and are read each time, and array destinations are
        // never remembered.
        fixed = ops.size() == 1 && ops[0].kind == ExprOpKind::Const;
    } else if (c == '?') {
        ++e.src.scriptPos;
        d.kind = DestinationKind::Array;
        d.array = readArrayReference(e, 1);
    }
    // A None destination consumes only these blanks.
    skipBlanks(e);
    if (fixed) {
        Decoded entry;
        entry.kind = DecodedKind::Destination;
        entry.end = e.src.scriptPos;
        entry.destination = static_cast<uint8_t>(d.kind);
        entry.variable = d.variable;
        rememberDecoded(e, start, entry);
    }
    return d;
}

namespace {

int32_t readVariable(Engine& e, char sigil, std::string_view message, std::string_view caption, VariableNumber number) {
    skipBlanks(e);
    // The sigil is checked before readDestination consumes anything, so `?` arrays and the other
    // kind of variable are rejected here.
    if (peek(e) != sigil) wrongDestination(e, message, caption);
    return readDestination(e, number).variable;
}

}  // namespace

int32_t readNumberVariable(Engine& e, std::string_view message, std::string_view caption, VariableNumber number) {
    return readVariable(e, '%', message, caption, number);
}

int32_t readTextVariable(Engine& e, std::string_view message, std::string_view caption, VariableNumber number) {
    return readVariable(e, '$', message, caption, number);
}

void wrongDestination(Engine& e, std::string_view message, std::string_view caption) {
    fatalScriptError(e, caption, message);
}

int32_t readNumberAtom(Engine& e) { return readNumberAtom(e, nullptr); }

int32_t readNumberAtom(Engine& e, std::vector<ExprOp>* ops) {
    // Held for the whole call, since `%` and brackets recurse back into this function.
    NestingGuard nesting(e);
    skipBlanks(e);
    ScriptSource& s = e.src;
    char c = peek(e);
    if (c == '?') {
        ++s.scriptPos;
        ArrayReference r = readArrayReference(e, 1, ops);
        if (ops) ops->push_back({ExprOpKind::ArrayAt, r.indexCount});
        int32_t element = getArrayElement(e, r);
        if (e.debug.windowOpen) traceAccess(e, sj("配列変数?") + std::to_string(r.arrayNumber) + sj("へアクセス：値") + std::to_string(element));
        return element;
    }
    if (c == '%') {
        ++s.scriptPos;
        // Records where this atom's ops begin, so that only the inner atom's program is inspected.
        size_t first = ops ? ops->size() : 0;
        int32_t n = checkedVariableNumber(e, readNumberAtom(e, ops));
        skipBlanks(e);
        if (ops) {
            // `%5` becomes one load; `%%5` loads the number first.
            if (ops->size() == first + 1 && (*ops)[first].kind == ExprOpKind::Const)
                (*ops)[first] = {ExprOpKind::Var, n};
            else
                ops->push_back({ExprOpKind::VarAt, 0});
        }
        int32_t value = e.vars.num[static_cast<size_t>(n)];
        if (e.debug.windowOpen) traceAccess(e, sj("数字変数%") + std::to_string(n) + sj("へアクセス：値") + std::to_string(value));
        return value;
    }
    if (c == '[') {
        ++s.scriptPos;
        int32_t value = readExpression(e, ops);
        skipBlanks(e);
        if (peek(e) != ']') fatalScriptError(e, "エラー", "数値の記述に間違いがあります");
        ++s.scriptPos;
        if (e.debug.windowOpen) traceAccess(e, sj("[]内の式の値") + std::to_string(value));
        return value;
    }
    int32_t value;
    if ((c >= '0' && c <= '9') || c == '-') {
        if (c == '-') ++s.scriptPos;
        value = readNumber(e, s.text.data(), s.scriptPos);
        // Negation wraps through unsigned arithmetic rather than overflowing.
        if (c == '-') value = static_cast<int32_t>(0u - static_cast<uint32_t>(value));
    } else {
        std::string name = readToken(e);
        auto it = e.vars.numAliasIndex.find(name);
        // An empty token is fatal just like an unknown alias name.
        if (name.empty() || it == e.vars.numAliasIndex.end())
            fatalScriptError(e, "構文エラー", "数字がくるべきところに数字がありません。");
        value = e.vars.numAliases[it->second].second;
        if (e.debug.windowOpen) traceAccess(e, sj("エイリアス") + name + sj("へアクセス：値") + std::to_string(value));
    }
    skipBlanks(e);
    if (ops) ops->push_back({ExprOpKind::Const, value});
    return value;
}

const ArrayRecord* findArray(const Variables& v, int32_t arrayNumber) {
    auto it = v.arrayIndex.find(arrayNumber);
    // The map gives the array's position in the arrays vector.
    return it == v.arrayIndex.end() ? nullptr : &v.arrays[it->second];
}

int64_t arrayElementOffset(const ArrayRecord& a, const int32_t* indices, int32_t count) {
    if (count != a.dimensionCount) return -1;
    int64_t offset = 0;
    for (int k = 0; k < count; ++k) {
        if (indices[k] < 0 || indices[k] > a.maxIndex[k]) return -1;
        // Row-major order: with maxIndex {2,4} (3×5) and indices {1,3}, the offset is (0·3+1)·5+3
        // = 8.
        offset = offset * (static_cast<int64_t>(a.maxIndex[k]) + 1) + indices[k];
    }
    return offset;
}

ArrayReference readArrayReference(Engine& e, int mode, std::vector<ExprOp>* ops) {
    ArrayReference r;
    r.arrayNumber = readNumberAtom(e, ops);
    skipBlanks(e);
    while (peek(e) == '[') {
        // Indices are counted before they are stored, so no more than maxDimensions are ever
        // written.
        if (r.indexCount == ArrayRecord::maxDimensions)
            fatalScriptError(e, "エラー", "配列の次元が多すぎます（最大20次元）。");
        ++e.src.scriptPos;
        int32_t index = readExpression(e, ops);
        skipBlanks(e);
        if (peek(e) != ']') fatalScriptError(e, "エラー", "配列変数指定が間違っています。");
        ++e.src.scriptPos;
        r.indices[r.indexCount++] = index;
    }
    if (mode == 0) return r;
    const ArrayRecord* a = findArray(e.vars, r.arrayNumber);
    // An undeclared array expects -1 indices, which no count matches, so it is fatal here and `a`
    // is non-null in the loop below.
    int32_t expected = a ? a->dimensionCount - (mode == 2 ? 1 : 0) : -1;
    if (r.indexCount != expected) fatalScriptError(e, "エラー", "配列の添字指定が間違っています。");
    for (int k = 0; k < r.indexCount; ++k) {
        // A negative index is outside the declared range as much as one above the maximum.
        if (r.indices[k] > a->maxIndex[k] || r.indices[k] < 0) {
            fatalSjis(e, sj("エラー"),
                      sj("配列の添字が宣言された範囲を超えています（第") + std::to_string(k + 1) + sj("次元 最大値") +
                          std::to_string(a->maxIndex[k]) + sj(" 指定値") + std::to_string(r.indices[k]) + sj("）"));
        }
    }
    return r;
}

namespace {

ArrayRecord* declaredArray(Engine& e, int32_t arrayNumber) {
    auto it = e.vars.arrayIndex.find(arrayNumber);
    // Reading or writing an undeclared array is fatal, so the caller always gets a record.
    if (it == e.vars.arrayIndex.end()) fatalScriptError(e, "エラー", "未宣言の配列変数を使いました。");
    return &e.vars.arrays[it->second];
}

}  // namespace

int32_t getArrayElement(Engine& e, const ArrayReference& r) {
    ArrayRecord* a = declaredArray(e, r.arrayNumber);
    // The offset is recomputed here, since the reference may have come from mode 0 or had
    // indexCount changed by movl; -1 covers a count or range mismatch.
    int64_t offset = arrayElementOffset(*a, r.indices, r.indexCount);
    if (offset < 0) fatalScriptError(e, "エラー", "配列の添字指定が間違っています。");
    return a->data[static_cast<size_t>(offset)];
}

void setArrayElement(Engine& e, const ArrayReference& r, int32_t value) {
    ArrayRecord* a = declaredArray(e, r.arrayNumber);
    int64_t offset = arrayElementOffset(*a, r.indices, r.indexCount);
    if (offset < 0) fatalScriptError(e, "エラー", "配列の添字指定が間違っています。");
    a->data[static_cast<size_t>(offset)] = value;
}

namespace {

// dim ?n[m1][m2]…: a new array of (m1+1)×(m2+1)×… zeros.
void cmdDim(Engine& e) {
    skipBlanks(e);
    if (peek(e) != '?') fatalScriptError(e, "エラー", "Dim文の第一引数は~数字です。");
    ++e.src.scriptPos;
    ArrayReference r = readArrayReference(e, 0);
    if (findArray(e.vars, r.arrayNumber)) fatalScriptError(e, "エラー", "配列変数の二重宣言です。");
    if (static_cast<int>(e.vars.arrays.size()) >= Variables::maxArrays)
        fatalScriptError(e, "エラー", "配列変数が多すぎます（最大4096個）。");
    // `dim ?1` without brackets would declare an array of no dimensions, so it is fatal.
    if (r.indexCount == 0) fatalScriptError(e, "エラー", "配列の添字指定が間違っています。");
    ArrayRecord a;
    a.arrayNumber = r.arrayNumber;
    a.dimensionCount = r.indexCount;
    int64_t elements = 1;
    for (int k = 0; k < r.indexCount; ++k) {
        if (r.indices[k] < 0) fatalScriptError(e, "エラー", "配列の添字指定が間違っています。");
        a.maxIndex[k] = r.indices[k];
        // Each bound adds one slot: dim ?1[2][4] gives 3·5 = 15 elements. The limit is checked
        // after each factor, so the 64-bit product stays far from overflow.
        elements *= static_cast<int64_t>(r.indices[k]) + 1;
        if (elements > Variables::maxArrayElements)
            fatalScriptError(e, "エラー", "配列が大きすぎます（要素数の上限は16777216です）。");
    }
    int64_t total = elements;
    // Adds the elements of every declared array, to test the total limit.
    for (const ArrayRecord& other : e.vars.arrays) total += other.elementCount;
    if (total > Variables::maxTotalArrayElements)
        fatalSjis(e, sj("エラー"), sj("配列の要素数が多すぎます（全配列の合計の上限は") +
                                      std::to_string(Variables::maxTotalArrayElements) + sj("です）。"));
    a.elementCount = static_cast<int32_t>(elements);
    // The memory is claimed before the zeros are allocated. The map entry is added before
    // push_back, so it points at the record's position.
    claimMemory(static_cast<size_t>(elements) * sizeof(int32_t));
    a.data.assign(static_cast<size_t>(elements), 0);
    e.vars.arrayIndex.emplace(a.arrayNumber, e.vars.arrays.size());
    e.vars.arrays.push_back(std::move(a));
}

void cmdNumalias(Engine& e) {
    Variables& v = e.vars;
    // The limit is checked before the name is read.
    if (static_cast<int>(v.numAliases.size()) >= Variables::maxAliases)
        fatalScriptError(e, "エラー", "数字エイリアスが多すぎます。");
    std::string name = readToken(e);
    if (v.numAliasIndex.count(name))
        fatalSjis(e, sj("エラー"), sj("数字エイリアス") + name + sj("が二重定義されています。"));
    expectComma(e);
    int32_t value = readNumericArgument(e);
    // The index map and the vector are kept parallel: the map holds the entry's position before it
    // is appended.
    v.numAliasIndex.emplace(name, v.numAliases.size());
    v.numAliases.emplace_back(name, value);
}

void cmdStralias(Engine& e) {
    Variables& v = e.vars;
    if (static_cast<int>(v.strAliases.size()) >= Variables::maxAliases)
        fatalScriptError(e, "エラー", "文字列エイリアスが多すぎます。");
    std::string name = readToken(e);
    if (v.strAliasIndex.count(name))
        fatalSjis(e, sj("エラー"), sj("文字列エイリアス") + name + sj("が二重定義されています。"));
    expectComma(e);
    std::string value = readStringArgument(e);
    v.strAliasIndex.emplace(name, v.strAliases.size());
    v.strAliases.emplace_back(name, value);
}

// intlimit n,min,max: n is the variable's number (a number or alias, not `%n`). Nothing is clamped now.
void cmdIntlimit(Engine& e) {
    // Read as an atom, so `intlimit 5,…` names variable 5 and an alias gives its value. The number
    // is checked like any variable number.
    int32_t n = checkedVariableNumber(e, readNumberAtom(e));
    expectComma(e);
    int32_t lo = readNumericArgument(e);
    expectComma(e);
    int32_t hi = readNumericArgument(e);
    Variables& v = e.vars;
    v.clampMin[static_cast<size_t>(n)] = lo;
    v.clampMax[static_cast<size_t>(n)] = hi;
    // Running intlimit again on the same variable replaces its bounds without adding a second
    // entry to the list.
    if (std::find(v.clamped.begin(), v.clamped.end(), n) == v.clamped.end()) v.clamped.push_back(n);
    v.anyClamp = true;
}

}  // namespace

void registerVariableCommands(CommandTable& t) {
    t.add("dim", cmdDim);
    t.add("numalias", cmdNumalias);
    t.add("stralias", cmdStralias);
    t.add("intlimit", cmdIntlimit);
}
