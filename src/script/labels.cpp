/*
 * Connects the label table to the engine. scanLabels builds the table at start-up, readLabelName
 * reads a label argument as `*name` or as a string, and jumpToLabel moves scriptPos there and logs
 * the visit for `lchk`. currentLabelName reports the label last jumped to, and `labelexist` stores
 * whether a name exists.
 */
#include "script/labels.h"

#include <cstring>

#include "platform/game_files.h"
#include "core/sjis.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "engine/engine.h"
#include "script/variables.h"

void scanLabels(Engine& e) {
    if (auto err = scanLabelTable(e.src, e.labels)) {
        // The error's offset becomes scriptPos, so the report shows the broken label's line.
        e.src.scriptPos = err->offset;
        fatalSjis(e, err->caption, err->message);
    }
    e.src.scriptPos = e.src.length;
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
        // The leading `*` is removed, so both forms give the bare name.
        return s.substr(1);
    }
    fatalScriptError(e, "構文エラー", "ラベル名が来るべきところにラベル名が来ませんでした。");
}

void jumpToLabel(Engine& e, const std::string& name) {
    const Label* l = findLabel(e.labels, name);
    if (!l) fatalSjis(e, sj("ラベルエラー"), sj("ラベル*") + name + sj("は存在しません"));
    e.src.scriptPos = l->offset;
    e.labels.log.insert(l->name);
    // The entry index lets currentLabelName return the table's name.
    e.exec.currentLabelEntry = static_cast<int32_t>(l - e.labels.entries.data());
}

const std::string& currentLabelName(const Engine& e) {
    int32_t k = e.exec.currentLabelEntry;
    if (k >= 0 && static_cast<size_t>(k) < e.labels.entries.size()) return e.labels.entries[static_cast<size_t>(k)].name;
    // Used when no valid entry index is set, for example a negative one.
    return e.exec.currentLabelRead;
}

namespace {

void cmdLabelexist(Engine& e) {
    int32_t n = readNumberVariable(e, "labelexistの第一引数は数字変数です。", "エラー");
    expectComma(e);
    std::string name = readLabelName(e);
    storeUnclamped(e, n, findLabel(e.labels, name) ? 1 : 0);
}

}  // namespace

void registerLabelCommands(CommandTable& t) { t.add("labelexist", cmdLabelexist); }
