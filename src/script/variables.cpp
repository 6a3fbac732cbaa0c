#include "script/variables.h"

#include "platform/sjis.h"
#include "script/reader.h"
#include "shell/engine.h"

void resetDefinitions(Variables& v) {
    v.arrays.clear();
    v.numAliases.clear();
    v.strAliases.clear();
    v.numAliasIndex.clear();
    v.strAliasIndex.clear();
    v.clampMin.fill(-1);
    v.clampMax.fill(-1);
    v.anyClamp = false;
}

void clearLocalVariables(Variables& v) {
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

void applyClamps(Variables& v) {
    if (!v.anyClamp) return;
    for (size_t i = 0; i < Variables::count; ++i) {
        if (v.clampMax[i] == -1) continue;
        if (v.num[i] > v.clampMax[i]) v.num[i] = v.clampMax[i];
        if (v.num[i] < v.clampMin[i]) v.num[i] = v.clampMin[i];
    }
}

int32_t checkedVariableNumber(Engine& e, int32_t n) {
    if (n < 0 || n >= Variables::count)
        fatalSjis(e, sj("エラー"), sj("変数番号") + std::to_string(n) + sj("は0～4095の範囲外です。"));
    return n;
}

int32_t readNumberAtom(Engine& e) {
    skipBlanks(e);
    ScriptSource& s = e.src;
    char c = peek(e);
    int32_t value = 0;
    if (c == '%') {
        ++s.scriptPos;
        int32_t n = checkedVariableNumber(e, readNumberAtom(e));
        skipBlanks(e);
        return e.vars.num[static_cast<size_t>(n)];
    }
    if (c == '[') {
        ++s.scriptPos;
        value = readNumericArgument(e);
        skipBlanks(e);
        if (peek(e) != ']') {
            fatalScriptError(e, "エラー", "数値の記述に間違いがあります");
        }
        ++s.scriptPos;
        return value;
    }
    if ((c >= '0' && c <= '9') || c == '-') {
        if (c == '-') ++s.scriptPos;
        value = readNumber(e, s.text.data(), s.scriptPos);
        skipBlanks(e);
        return c == '-' ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : value;
    }
    std::string name = readToken(e);
    auto it = e.vars.numAliasIndex.find(name);
    if (name.empty() || it == e.vars.numAliasIndex.end())
        fatalScriptError(e, "構文エラー", "数字がくるべきところに数字がありません。");
    return e.vars.numAliases[it->second].second;
}
