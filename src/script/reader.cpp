/*
 * Reads command arguments directly at the engine's shared script position: each reader skips
 * blanks, consumes its bytes by advancing scriptPos, and raises a fatal script error when the text
 * does not fit. A string argument is a chain of terms joined by `+`. A term is a literal, a `$`
 * variable, a string alias, or a log choice, which reads a file or label name and then two more
 * terms. NestingGuard counts this recursion on the engine, so choices nested inside choices stop
 * with an error at the limit.
 */
#include "script/reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "archive/format/entry.h"
#include "core/sjis.h"
#include "engine/engine.h"
#include "script/labels.h"
#include "script/variables.h"

NestingGuard::NestingGuard(Engine& engine) : e(engine) {
    // The count is taken back before raising because a constructor that throws never runs its
    // destructor; without this the count would stay one too high.
    if (++e.exec.readNesting > limit) {
        --e.exec.readNesting;
        tooDeeplyNested(e);
    }
}

NestingGuard::~NestingGuard() { --e.exec.readNesting; }

void tooDeeplyNested(Engine& e) { fatalScriptError(e, "エラー", "式の入れ子が深すぎます。"); }

void skipBlanksAndLines(Engine& e) {
    while (isBlank(peek(e)) || peek(e) == '\n') ++e.src.scriptPos;
}

void expectComma(Engine& e) {
    skipBlanks(e);
    if (peek(e) != ',') fatalScriptError(e, "構文エラー", "コンマが必要なところにコンマが有りません。");
    ++e.src.scriptPos;
    skipBlanks(e);
}

bool acceptComma(Engine& e) {
    skipBlanks(e);
    if (peek(e) != ',') return false;
    ++e.src.scriptPos;
    skipBlanks(e);
    return true;
}

std::string readToken(Engine& e) {
    skipBlanks(e);
    std::string name;
    for (;;) {
        char c = peek(e);
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // A digit is accepted only after the first character, so "9a" yields an empty token while
        // "Abc1" yields "abc1".
        bool ok = (c >= 'a' && c <= 'z') || c == '_' || (c >= '0' && c <= '9' && !name.empty());
        if (!ok) break;
        name += c;
        ++e.src.scriptPos;
        // The error fires when the 255th character is taken, so the longest accepted token has 254
        // characters.
        if (name.size() == 255) fatalSjis(e, sj("命令エラー"), sj("長すぎるトークンです:") + name);
    }
    skipBlanks(e);
    return name;
}

int32_t readNumber(Engine& e, const char* text, int32_t& index) {
    // atoi of up to 18 digits: take the low 32 bits, as the C library's conversion does on this platform.
    int64_t value = 0;
    int32_t start = index;
    while (text[index] >= '0' && text[index] <= '9') {
        int digit = text[index++] - '0';
        // The 19th digit is refused before it is taken in: 19 digits may not fit in 64 bits.
        if (index - start == 19)
            fatalSjis(e, sj("構文エラー"), sj("数字が長すぎます。:") + std::string(text + start, 19));
        value = value * 10 + digit;
    }
    return static_cast<int32_t>(value);
}

std::string fileLogKey(std::string name) { return normaliseResourceName(name, true); }

int32_t readColour(Engine& e, const char* p) {
    int32_t value = 0;
    // The buffer ends in a NUL, which is not a hex digit, so a short colour stops with the error
    // before reading past the text.
    for (int i = 0; i < 6; ++i) {
        char c = p[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else fatalScriptError(e, "構文エラー", "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
        // Example: "75fe1b" gives 0x75fe1b, that is 7732763.
        value = value * 16 + d;
    }
    return value;
}

int32_t readColourArgument(Engine& e) {
    skipBlanks(e);
    if (peek(e) != '#') fatalScriptError(e, "構文エラー", "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
    int32_t v = readColour(e, e.src.at(e.src.scriptPos + 1));
    // Seven bytes: the `#` and six digits.
    e.src.scriptPos += 7;
    skipBlanks(e);
    return v;
}

namespace {

// The longest string argument; anything after is cut off.
constexpr size_t maxArgumentBytes = 2047;

std::string readLiteral(Engine& e) {
    ++e.src.scriptPos;  // opening quote
    std::string s;
    for (;;) {
        char c = peek(e);
        if (c == '"') break;
        // A NUL here means the literal reached the end of the script without a closing quote.
        if (c == '\n' || c == '\0') fatalScriptError(e, "構文エラー", "文字列中に改行が有ります。");
        s += c;
        ++e.src.scriptPos;
        // The error fires at 2047 bytes, so a literal holds at most 2046 bytes.
        if (s.size() == 2047) fatalSjis(e, sj("構文エラー"), sj("文字列が長すぎます。:") + s);
    }
    // Steps over the closing quote.
    ++e.src.scriptPos;
    return s;
}

// `(` file `)` a b  or  `[` label `]` a b: the first term when the file or label is logged.
std::string readLogChoice(Engine& e, bool fileForm) {
    ++e.src.scriptPos;
    bool logged;
    if (fileForm) {
        std::string file = readStringTerm(e);
        logged = e.fileLog.count(fileLogKey(file)) != 0;
        skipBlanks(e);
        if (peek(e) != ')')
            fatalScriptError(e, "エラー", "ファイル文字列指定は(\"ファイル名\")という形式です。");
    } else {
        std::string label = lowerAscii(readLabelName(e));
        logged = e.labels.log.count(label) != 0;
        skipBlanks(e);
        if (peek(e) != ']')
            fatalScriptError(e, "エラー", "ラベル文字列指定は[*ラベル名]という形式です。");
    }
    ++e.src.scriptPos;
    std::string first = readStringTerm(e);
    std::string second = readStringTerm(e);
    // Both terms are read whatever is logged, so scriptPos always ends after the second term.
    return logged ? first : second;
}

}  // namespace

std::string readStringTerm(Engine& e) {
    NestingGuard nesting(e);
    skipBlanks(e);
    std::string value;
    char c = peek(e);
    if (c == '"') {
        value = readLiteral(e);
    } else if (c == '$') {
        ++e.src.scriptPos;
        // Only the start of the text can reach the argument: a long variable is not copied whole.
        int32_t n = checkedVariableNumber(e, readNumberAtom(e));
        const std::string& text = e.vars.str[static_cast<size_t>(n)];
        // The copy is cut at maxArgumentBytes, the same bound readStringArgument applies.
        value.assign(text, 0, std::min(text.size(), maxArgumentBytes));
        if (e.debug.windowOpen) traceAccess(e, sj("文字列変数$") + std::to_string(n) + sj("へアクセス：値") + "\"" + value + "\"");
    } else if (c == '(' || c == '[') {
        value = readLogChoice(e, c == '(');
    } else {
        std::string name = readToken(e);
        auto it = e.vars.strAliasIndex.find(name);
        // An empty token means no letter or `_` followed, for example a digit or a stray sign.
        if (name.empty() || it == e.vars.strAliasIndex.end())
            fatalScriptError(e, "構文エラー", "文字列が来るべきところに文字列がありません。");
        value = e.vars.strAliases[it->second].second;
    }
    skipBlanks(e);
    return value;
}

std::string readStringArgument(Engine& e) {
    std::string s = readStringTerm(e);
    while (peek(e) == '+') {
        ++e.src.scriptPos;
        s += readStringTerm(e);
    }
    // The cut applies to the joined result: two terms of 2000 bytes give 4000 bytes, which are cut
    // to 2047.
    if (s.size() > maxArgumentBytes) s.resize(maxArgumentBytes);
    return s;
}
