// String commands: number to text and back, length, slices, comparison and splitting.
#include <cstdlib>
#include <cstring>

#include "core/sjis.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/values.h"
#include "script/variables.h"
#include "engine/engine.h"

namespace {

// C atoi: leading blanks, a sign, digits; the low 32 bits of what was read.
int32_t textToNumber(const std::string& text) {
    const char* p = text.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<uint32_t>(*p - '0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

void cmdItoa(Engine& e) {
    int32_t v = readTextVariable(e, "itoaの第一引数は文字変数です。");
    expectComma(e);
    storeText(e, v, std::to_string(readNumericArgument(e)));
}

// Full-width digits, with "－" for the sign.
void cmdItoa2(Engine& e) {
    static const std::string digits = sj("０１２３４５６７８９"), minus = sj("－");
    int32_t v = readTextVariable(e, "itoaの第一引数は文字変数です。");
    expectComma(e);
    int64_t n = readNumericArgument(e);
    std::string out;
    if (n < 0) {
        out = minus;
        n = -n;
    }
    for (char d : std::to_string(n)) out.append(digits, static_cast<size_t>(d - '0') * 2, 2);
    storeText(e, v, std::move(out));
}

void cmdAtoi(Engine& e) {
    int32_t v = readNumberVariable(e, "atoiの第一引数は数字変数です。");
    expectComma(e);
    storeUnclamped(e, v, textToNumber(readStringArgument(e)));
}

void cmdLen(Engine& e) {
    int32_t v = readNumberVariable(e, "lenの第一引数は数字変数です。");
    expectComma(e);
    storeUnclamped(e, v, static_cast<int32_t>(readStringArgument(e).size()));
}

// mid $v,text,start,count: bytes start … start+count-1, stopping at the end of the text.
void cmdMid(Engine& e) {
    int32_t v = readTextVariable(e, "midの第一引数は文字変数です。");
    expectComma(e);
    std::string text = readStringArgument(e);
    expectComma(e);
    int64_t start = readNumericArgument(e);
    expectComma(e);
    int64_t count = readNumericArgument(e);
    if (start < 0) {  // nothing lies before the first byte
        count += start;
        start = 0;
    }
    if (start >= static_cast<int64_t>(text.size()) || count <= 0) {
        storeText(e, v, std::string());
        return;
    }
    storeText(e, v, text.substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

void cmdCmp(Engine& e) {
    int32_t v = readNumberVariable(e, "cmpの第一引数は数字変数です。");
    expectComma(e);
    std::string a = readStringArgument(e);
    expectComma(e);
    std::string b = readStringArgument(e);
    int c = std::strcmp(a.c_str(), b.c_str());
    storeUnclamped(e, v, c < 0 ? -1 : c > 0 ? 1 : 0);
}

// split text,separator,dest,…: the fields between one-byte separators (a Shift-JIS character never
// matches) go to the destinations in order; missing fields are empty or 0.
void cmdSplit(Engine& e) {
    std::string text = readStringArgument(e);
    expectComma(e);
    std::string separator = readStringArgument(e);
    if (separator.size() != 1) fatalScriptError(e, "エラー", "splitの分割文字は一文字です");
    size_t p = 0;
    bool usedUp = false;
    while (acceptComma(e)) {
        Destination d = readDestination(e);
        if (d.kind != DestinationKind::Number && d.kind != DestinationKind::Text)
            fatalScriptError(e, "エラー", "splitに指定できるのは数字変数か文字変数です（配列は現在のところ不可）");
        std::string field;
        if (!usedUp) {
            while (p < text.size() && text[p] != separator[0]) {
                size_t n = sjisCharLength(text, p);
                field.append(text, p, n);
                p += n;
            }
            if (p < text.size()) ++p;  // the separator
            else usedUp = true;
        }
        if (d.kind == DestinationKind::Text) storeText(e, d.variable, std::move(field));
        else storeUnclamped(e, d.variable, textToNumber(field));
    }
}

}  // namespace

void registerStringCommands(CommandTable& t) {
    t.add("itoa", cmdItoa);
    t.add("itoa2", cmdItoa2);
    t.add("atoi", cmdAtoi);
    t.add("len", cmdLen);
    t.add("mid", cmdMid);
    t.add("cmp", cmdCmp);
    t.add("split", cmdSplit);
    t.add("splitnum", cmdSplit);
}
