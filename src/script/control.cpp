// Control flow: jumps, subroutines, loops, conditions, line skips, user commands and the hooks.
//
// One call stack serves gosub, user commands, the text hooks and for loops. A return frame is one
// offset (never negative); a loop frame is four entries: variable number, end value, step, and the
// negated offset behind the `for` header, so a negative top entry marks a loop.
#include "platform/game_files.h"
#include "core/sjis.h"
#include "script/decode_cache.h"
#include "script/dispatch.h"
#include "script/expression.h"
#include "script/reader.h"
#include "engine/engine.h"
#include "script/executor.h"
#include "script/labels.h"
#include "script/variables.h"

namespace {

constexpr int32_t maxReturnDepth = 999;  // a return frame may be pushed while depth <= 999
constexpr int32_t maxLoopDepth = 996;    // a loop frame (4 entries) while depth <= 996

int32_t top(const Engine& e) { return e.stack.entries[e.stack.depth - 1]; }

bool atStatementEnd(char c) { return c == '\n' || c == ':' || c == ';' || c == '\0'; }

// A stacked offset must lie in the buffer (a stack restored from a save file could hold anything).
int32_t checkedOffset(Engine& e, int32_t offset, const char* messageUtf8) {
    if (offset < 0 || offset > e.src.length) fatalScriptError(e, "スタックエラー", messageUtf8);
    return offset;
}

// Reads a label argument and jumps there, as jumpToLabel does; with `pushReturn` the offset behind
// the argument is pushed first. A `*name` argument is remembered by its offset, so the next jump
// from here neither reads nor looks up the name.
void jumpToLabelArgument(Engine& e, bool pushReturn) {
    int32_t start = e.src.scriptPos;
    if (Decoded* d = findDecoded(e, start, DecodedKind::Label)) {
        if (pushReturn) e.stack.entries[e.stack.depth++] = d->end;
        const Label& l = e.labels.entries[static_cast<size_t>(d->label)];
        e.src.scriptPos = l.offset;
        if (!d->labelLogged) {
            e.labels.log.insert(l.name);
            d->labelLogged = true;
        }
        e.exec.currentLabelEntry = d->label;
        return;
    }
    skipBlanks(e);
    bool plain = peek(e) == '*';
    std::string name = readLabelName(e);
    int32_t end = e.src.scriptPos;
    if (pushReturn) e.stack.entries[e.stack.depth++] = end;
    jumpToLabel(e, name);
    if (!plain) return;  // a label from a string may differ next time
    Decoded d;
    d.kind = DecodedKind::Label;
    d.end = end;
    d.label = static_cast<int32_t>(findLabel(e.labels, name) - e.labels.entries.data());
    d.labelLogged = true;
    rememberDecoded(e, start, d);
}

void cmdGoto(Engine& e) { jumpToLabelArgument(e, false); }

void cmdGosub(Engine& e) {
    if (e.stack.depth > maxReturnDepth) fatalScriptError(e, "スタックエラー", "gosub文のせいでスタックが溢れました。");
    jumpToLabelArgument(e, true);
}

// After a textgosub routine that took over a click or page wait, the wait itself is carried out.
void finishHandedOverWait(Engine& e) {
    if (!e.exec.waitPending) return;
    e.exec.waitPending = false;
    // The renderer waits itself this time instead of handing the wait to the routine again.
    e.text.flags.waitWithoutHandOver = true;
    e.commands.showText(e, e.exec.pendingKind == 1 ? "\\" : "@");
}

void cmdReturn(Engine& e) {
    static const char* unmatched = "returnとgosub文が正しく対応していません。";
    if (e.stack.depth == 0) fatalScriptError(e, "スタックエラー", unmatched);
    skipBlanks(e);
    if (!atStatementEnd(peek(e))) {
        std::string label = readLabelName(e);
        --e.stack.depth;
        jumpToLabel(e, label);
    } else {
        int32_t offset = e.stack.entries[--e.stack.depth];
        if (offset < 0)
            fatalScriptError(e, "スタックエラー",
                             "おそらくfor文中からreturnしています。for文中からreturnでループの外に出ないようにしてください。");
        e.src.scriptPos = checkedOffset(e, offset, unmatched);
    }
    finishHandedOverWait(e);
}

void cmdNoreturn(Engine& e) {
    if (e.stack.depth == 0) fatalScriptError(e, "スタックエラー", "noreturnとgosub文が正しく対応していません。");
    --e.stack.depth;
}

// Forward to the first statement that is `next` (nesting is not counted) and behind it.
void scanForNext(Engine& e) {
    ScriptSource& s = e.src;
    while (s.byte(s.scriptPos) != '\0') {
        skipBlanks(e);
        if (readToken(e) == "next") return;
        while (s.byte(s.scriptPos) != '\n' && s.byte(s.scriptPos) != ':' && s.byte(s.scriptPos) != '\0') ++s.scriptPos;
        if (s.byte(s.scriptPos) != '\0') ++s.scriptPos;
    }
}

bool loopIsOver(int32_t v, int32_t end, int32_t step) { return (v > end && step > 0) || (v < end && step < 0); }

constexpr const char* forSyntax = "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。";

[[noreturn]] void badFor(Engine& e) { fatalScriptError(e, "構文エラー", forSyntax); }

// for %v=start to end [step n]
void cmdFor(Engine& e) {
    CallStack& st = e.stack;
    if (st.depth > maxLoopDepth) fatalScriptError(e, "スタックエラー", "for文のせいでスタックが溢れました。");
    int32_t variable = readNumberVariable(e, forSyntax);
    if (peek(e) != '=') badFor(e);
    ++e.src.scriptPos;
    storeClamped(e, variable, readNumericArgument(e));
    st.entries[st.depth++] = variable;
    if (readToken(e) != "to") badFor(e);
    int32_t end = readNumericArgument(e);
    st.entries[st.depth++] = end;
    skipBlanks(e);
    int32_t step = 1;
    if (peek(e) == 's') {
        if (readToken(e) != "step") badFor(e);
        step = readNumericArgument(e);
    }
    st.entries[st.depth++] = step;
    st.entries[st.depth++] = -e.src.scriptPos;
    if (loopIsOver(e.vars.num[static_cast<size_t>(variable)], end, step)) {
        st.depth -= 4;
        scanForNext(e);
    }
}

bool loopOnTop(const Engine& e) { return e.stack.depth >= 4 && top(e) < 0; }

void cmdNext(Engine& e) {
    CallStack& st = e.stack;
    if (!loopOnTop(e)) fatalScriptError(e, "スタックエラー", "next文とfor文が正しく対応していません。");
    int32_t* frame = st.entries + st.depth - 4;
    int32_t variable = frame[0];
    if (variable < 0 || variable >= Variables::count) checkedVariableNumber(e, variable);  // a stack from a save file
    int32_t end = frame[1], step = frame[2];
    int32_t header = -frame[3];
    const int32_t& v = e.vars.num[static_cast<size_t>(variable)];
    storeClamped(e.vars, variable, static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(step)));
    if (loopIsOver(v, end, step)) {
        st.depth -= 4;
        return;
    }
    e.src.scriptPos = checkedOffset(e, header, "next文とfor文が正しく対応していません。");
}

void cmdBreak(Engine& e) {
    if (!loopOnTop(e)) fatalScriptError(e, "スタックエラー", "break文とfor文が正しく対応していません。");
    skipBlanks(e);
    if (peek(e) == '*') {
        std::string label = readLabelName(e);
        e.stack.depth -= 4;
        jumpToLabel(e, label);
        return;
    }
    scanForNext(e);
    e.stack.depth -= 4;
}

void cmdIf(Engine& e) { evaluateCondition(e, false); }
void cmdNotif(Engine& e) { evaluateCondition(e, true); }

[[noreturn]] void skipOutOfScript(Engine& e) {
    fatalScriptError(e, "構文エラー", "SKIPがスクリプトの範囲を飛び出しました。");
}

// skip n: to the start of the n-th line after this one (n > 0) or before it (n < 0).
void cmdSkip(Engine& e) {
    int64_t n = readNumericArgument(e);
    ScriptSource& s = e.src;
    int32_t p = s.scriptPos;
    if (n > 0) {
        for (int64_t k = 0; k < n; ++k) {
            while (s.byte(p) != '\n') {
                if (s.byte(p) == '\0') skipOutOfScript(e);
                ++p;
            }
            ++p;
        }
    } else if (n < 0) {
        if (s.byte(p) == '\n') --p;
        for (int64_t k = 0; k < 1 - n; ++k) {
            if (p < 0) skipOutOfScript(e);
            while (s.byte(p) != '\n') {
                if (p == 0) skipOutOfScript(e);
                --p;
            }
            --p;
        }
        ++p;
    }
    s.scriptPos = p;
}

void cmdJumpf(Engine& e) {
    ScriptSource& s = e.src;
    int32_t p = s.scriptPos;
    while (s.byte(p) != '~') {
        if (s.byte(p) == '\0') fatalScriptError(e, "エラー", "jumpf命令が~を見つけられませんでした。");
        ++p;
    }
    s.scriptPos = p + 1;
}

void cmdJumpb(Engine& e) {
    ScriptSource& s = e.src;
    int32_t p = s.scriptPos;
    while (p >= 0 && s.byte(p) != '~') --p;
    if (p < 0) fatalScriptError(e, "エラー", "jumpb命令が~を見つけられませんでした。");
    s.scriptPos = p + 1;
}

// tablegoto n,*a,*b,…: the n-th label (0-based; n <= 0 the first).
void cmdTablegoto(Engine& e) {
    int32_t n = readNumericArgument(e);
    expectComma(e);
    for (int32_t k = 0; k < n; ++k) {
        readLabelName(e);
        expectComma(e);
    }
    jumpToLabel(e, readLabelName(e));
}

void cmdDefsub(Engine& e) {
    std::string name = readToken(e);
    if (!name.empty() && name[0] == '_')
        fatalScriptError(e, "エラー", "defsubサブルーチンの一文字目に_は使えません。");
    e.exec.userCommands.push_back(name);
}

enum class ParamKind { Text, Number, NumberVariable, TextVariable };

// getparam dest,dest,…: reads the arguments of the user command call whose offset is on top of the
// stack, and leaves that offset behind them so that `return` continues after the call.
void cmdGetparam(Engine& e) {
    CallStack& st = e.stack;
    if (st.depth == 0 || top(e) < 0 || top(e) > e.src.length)
        fatalScriptError(e, "スタックエラー", "getparamに対応する命令呼び出しがありません。");
    ScriptSource& s = e.src;
    int32_t args = top(e);
    for (;;) {
        skipBlanks(e);
        char c = peek(e);
        ParamKind kind;
        if (c == '$') kind = ParamKind::Text;
        else if (c == '%') kind = ParamKind::Number;
        else if (c == 'i' || c == 's') {
            ++s.scriptPos;
            if (peek(e) != '%') fatalScriptError(e, "エラー", "getparam指定が間違っています。");
            kind = c == 'i' ? ParamKind::NumberVariable : ParamKind::TextVariable;
        } else {
            fatalScriptError(e, "エラー", "getparam指定が間違っています。");
        }
        int32_t dest = readDestination(e).variable;
        int32_t list = s.scriptPos;

        s.scriptPos = args;
        skipBlanks(e);
        switch (kind) {
        case ParamKind::Text:
            storeText(e, dest, peek(e) == '*' ? "*" + readLabelName(e) : readStringArgument(e));
            break;
        case ParamKind::Number:
            storeUnclamped(e, dest, readNumericArgument(e));
            break;
        case ParamKind::NumberVariable:
            if (peek(e) != '%') fatalScriptError(e, "エラー", "数字変数があるべきところで数字変数がありません");
            ++s.scriptPos;
            storeUnclamped(e, dest, readNumberAtom(e));
            break;
        case ParamKind::TextVariable:
            if (peek(e) != '$') fatalScriptError(e, "エラー", "文字変数があるべきところで数字変数がありません");
            ++s.scriptPos;
            storeUnclamped(e, dest, readNumberAtom(e));
            break;
        }
        args = s.scriptPos;

        s.scriptPos = list;
        if (!acceptComma(e)) break;
        list = s.scriptPos;
        s.scriptPos = args;
        expectComma(e);
        args = s.scriptPos;
        s.scriptPos = list;
    }
    st.entries[st.depth - 1] = args;
}

void setHook(Engine& e, HookLabel& hook) {
    hook.label = readLabelName(e);
    hook.active = true;
}

void cmdTextgosub(Engine& e) { setHook(e, e.exec.textgosub); }
void cmdPretextgosub(Engine& e) { setHook(e, e.exec.pretextgosub); }
void cmdLoadgosub(Engine& e) { setHook(e, e.exec.loadgosub); }
// The right-click menu calls this label as a subroutine from now on.
void cmdRgosub(Engine& e) {
    setHook(e, e.exec.rgosub);
    e.input.rightClickMode = 2;
}

void cmdEnd(Engine& e) {
    e.exec.closing = true;
    e.exec.quitRequested = true;
    e.exec.exitReason = "end";
}

void cmdReset(Engine& e) { resetGame(e); }

}  // namespace

void registerControlCommands(CommandTable& t) {
    t.addLeavingPage("goto", cmdGoto);
    t.addLeavingPage("gosub", cmdGosub);
    t.addLeavingPage("return", cmdReturn);
    t.add("noreturn", cmdNoreturn);
    t.addLeavingPage("for", cmdFor);
    t.addLeavingPage("next", cmdNext);
    t.addLeavingPage("break", cmdBreak);
    t.addLeavingPage("if", cmdIf);
    t.addLeavingPage("notif", cmdNotif);
    t.addLeavingPage("skip", cmdSkip);
    t.addLeavingPage("jumpf", cmdJumpf);
    t.addLeavingPage("jumpb", cmdJumpb);
    t.add("tablegoto", cmdTablegoto);
    t.add("defsub", cmdDefsub);
    t.add("getparam", cmdGetparam);
    t.add("textgosub", cmdTextgosub);
    t.add("pretextgosub", cmdPretextgosub);
    t.add("loadgosub", cmdLoadgosub);
    t.add("rgosub", cmdRgosub);
    t.add("end", cmdEnd);
    t.add("reset", cmdReset);
}
