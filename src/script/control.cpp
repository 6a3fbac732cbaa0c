// Control flow: jumps, subroutines, loops, conditions and the end of the game.
#include "platform/sjis.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "shell/engine.h"

namespace {

void pushReturn(Engine& e, int32_t offset) {
    if (e.stack.depth > 999) fatalScriptError(e, "スタックエラー", "gosub文のせいでスタックが溢れました。");
    e.stack.entries[e.stack.depth++] = offset;
}

void cmdGoto(Engine& e) { jumpToLabel(e, readLabelName(e)); }

void cmdGosub(Engine& e) {
    std::string label = readLabelName(e);
    pushReturn(e, e.src.scriptPos);
    jumpToLabel(e, label);
}

void cmdReturn(Engine& e) {
    if (e.stack.depth <= 0 || e.stack.entries[e.stack.depth - 1] < 0)
        fatalScriptError(e, "スタックエラー", "returnに対応するgosubがありません。");
    e.src.scriptPos = e.stack.entries[--e.stack.depth];
}

void cmdEnd(Engine& e) {
    e.closing = true;
    e.exec.quitRequested = true;
    e.exitReason = "end";
}

}  // namespace

void registerControlCommands(CommandTable& t) {
    t.add("goto", cmdGoto);
    t.add("gosub", cmdGosub);
    t.add("return", cmdReturn);
    t.add("end", cmdEnd);
}
