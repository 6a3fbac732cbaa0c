#include "script/labels.h"

#include <cstring>

#include "platform/game_files.h"
#include "platform/sjis.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "shell/engine.h"

const Label* findLabel(const LabelTable& t, const std::string& name) {
    auto it = t.index.find(lowerAscii(name));
    return it == t.index.end() ? nullptr : &t.entries[static_cast<size_t>(it->second)];
}

void scanLabels(Engine& e) {
    LabelTable& t = e.labels;
    t.entries.clear();
    t.index.clear();
    ScriptSource& s = e.src;
    s.scriptPos = 0;
    for (;;) {
        char c = s.byte(s.scriptPos);
        if (c == '\0') break;
        if (c == ' ' || c == '\t' || c == '\n') {
            ++s.scriptPos;
        } else if (c == '*') {
            std::string name = readLabelName(e);
            if (t.index.count(name)) fatalSjis(e, sj("エラー"), sj("ラベル*") + name + sj("の多重定義です。"));
            if (static_cast<int>(t.entries.size()) == LabelTable::capacity)
                fatalScriptError(e, "エラー", "ラベルが多すぎます（最大10000個）。");
            skipBlanks(e);
            if (s.byte(s.scriptPos) == '\n') ++s.scriptPos;
            t.index.emplace(name, static_cast<int>(t.entries.size()));
            t.entries.push_back({s.scriptPos, name});
        } else {
            // Anything else skips the line; the buffer ends in a NUL, so an LF is always found or the end.
            const char* from = s.at(s.scriptPos);
            const void* lf = std::memchr(from, '\n', static_cast<size_t>(s.length - s.scriptPos));
            s.scriptPos = lf ? static_cast<int32_t>(static_cast<const char*>(lf) - s.text.data()) : s.length;
        }
    }
}

std::string readLabelName(Engine& e) {
    skipBlanks(e);
    char c = peek(e);
    if (c == '*') {
        ++e.src.scriptPos;
        return readToken(e);
    }
    if (c == '"' || c == '$') {
        std::string s = readStringArgument(e);
        if (s.empty() || s[0] != '*')
            fatalScriptError(e, "実行時エラー",
                             "ラベル名を指定すべきところで文字列が代わりに指定されましたが、文字列の先頭が*ではありません。");
        return s.substr(1);
    }
    fatalScriptError(e, "構文エラー", "ラベル名が来るべきところにラベル名が来ませんでした。");
}

void jumpToLabel(Engine& e, const std::string& name) {
    const Label* l = findLabel(e.labels, name);
    if (!l) fatalSjis(e, sj("ラベルエラー"), sj("ラベル*") + name + sj("は存在しません"));
    e.src.scriptPos = l->offset;
    e.labels.log.insert(l->name);
    e.exec.currentLabel = l->name;
}

namespace {

void cmdLabelexist(Engine& e) {
    skipBlanks(e);
    if (peek(e) != '%') fatalScriptError(e, "エラー", "labelexistの第一引数は数字変数です。");
    ++e.src.scriptPos;
    int32_t n = checkedVariableNumber(e, readNumberAtom(e));
    expectComma(e);
    std::string name = readLabelName(e);
    e.vars.num[static_cast<size_t>(n)] = findLabel(e.labels, name) ? 1 : 0;
}

}  // namespace

void registerLabelCommands(CommandTable& t) { t.add("labelexist", cmdLabelexist); }
