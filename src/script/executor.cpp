#include "script/executor.h"

#include "core/sjis.h"
#include "script/decode_cache.h"
#include "script/reader.h"
#include "window/window.h"
#include "engine/engine.h"
#include "script/dispatch.h"
#include "script/labels.h"
#include "script/variables.h"

namespace {

bool isAsciiLetter(char c) {
    char l = static_cast<char>(c | 0x20);
    return (l >= 'a' && l <= 'z') || c == '_';
}

void appendFullWidthNumber(std::string& out, int32_t v) {
    static const std::string digits = sj("０１２３４５６７８９");
    static const std::string minus = sj("－");
    int64_t n = v;
    if (n < 0) {
        out += minus;
        n = -n;
    }
    std::string dec = std::to_string(n);
    for (char d : dec) out.append(digits, static_cast<size_t>(d - '0') * 2, 2);
}

// The pretextgosub routine with a name tag at the `[` under scriptPos.
void pretextHookWithTag(Engine& e) {
    ScriptSource& s = e.src;
    if (e.stack.depth < CallStack::capacity) e.stack.entries[e.stack.depth++] = s.scriptPos;
    int32_t p = s.scriptPos + 1;
    std::string tag;
    while (s.byte(p) != ']' && s.byte(p) != '\0') tag += s.byte(p++);
    e.text.pendingNameTag = tag;
    jumpToLabel(e, e.exec.pretextgosub.label);
    e.text.pageStart = false;
    e.exec.preTextDone = true;
}

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == ':' || c == '~'; }

bool startsNoStatement(char c) { return isSeparator(c) || c == ';' || c == '*'; }

bool lineStartsHere(const ScriptSource& s) {
    if (s.scriptPos == 0) return true;
    char before = s.byte(s.scriptPos - 1);
    return before == '\n' || before == '\r';
}

void englishLine(Engine& e) {
    ScriptSource& s = e.src;
    ++s.scriptPos;
    std::string out;
    char c;
    while ((c = s.byte(s.scriptPos)) != '\n' && c != '\r' && c != '\0' && c != '@' && c != '\\') {
        out += c;
        ++s.scriptPos;
    }
    if (out.size() % 2) out += ' ';
    if (c == '@' || c == '\\') {
        out += c;
        ++s.scriptPos;
    }
    e.commands.showText(e, out);
    if (e.exec.waitResetRequested) resetGame(e);
}

// Back from the right-click subroutine into a string it cut at a wait the text had inserted: the
// wait again, then the rest of the string, on the same line.
void resumeCutText(Engine& e) {
    ExecState& x = e.exec;
    x.rgosubEntered = x.gameLoaded = false;
    x.insertedWait = x.resumeWait;
    x.insertedWaitRest = x.resumeTextAt;
    x.resumeTextAt = -1;
    x.lineContinues = true;
    e.commands.showText(e, std::string(1, x.insertedWait));
    x.insertedWait = 0;
    if (x.waitResetRequested) resetGame(e);
    if (!waitHandedBack(x)) runTextLine(e);
}

// Whether the save point before a statement would never be read: its command is
// remembered as one that leaves the page as it is, so the next statement takes the save point again
// before anything can read this one. Not so while a handed-over wait is pending (return carries it
// out), while a fatal error would save the last save point, or under the debug window's step pause.
bool savePointUnread(const Engine& e, const Decoded* command) {
    const ExecState& x = e.exec;
    return command && command->leavesPage && command->userCount == x.userCommands.size() && !x.waitPending &&
           !e.saves.errorSave && !e.debug.windowOpen;
}

// Runs the command statement at scriptPos from its entry, which is up to date with the user commands.
// Inline: it is the step every remembered statement takes.
[[gnu::always_inline]] inline void runRemembered(Engine& e, const Decoded& command);

// The command statement that ran last, as an entry of the decode cache. Its entry remembers the
// statement that came next, so while the script goes the same way (a loop) each statement's entry is
// found without a look-up.
struct CommandTrail {
    Decoded* last;            // noCommand when the statement was not a remembered command
    uint32_t generation = 0;  // of the cache the entry belongs to
};

// The trail's entry after a statement that was not a remembered command: it leads nowhere.
Decoded noCommand;

CommandTrail trailOf(const Engine& e, const Decoded* command) {
    return CommandTrail{command ? const_cast<Decoded*>(command) : &noCommand, e.decoded.generation};
}

// Whether the trail's entry is still in the cache. The generation changes whenever the entries move
// or are emptied, which loading the script again always does; a disabled cache leads nowhere.
bool trailValid(const Engine& e, const CommandTrail& trail) {
    return trail.generation == e.decoded.generation && !e.decoded.disabled;
}

// The command remembered at `offset` when it is the one that came after the trail's command last
// time, else nullptr.
const Decoded* followTrail(const Engine& e, const CommandTrail& trail, int32_t offset) {
    if (trail.last->followAt != offset || !trailValid(e, trail)) return nullptr;
    return &e.decoded.entries[trail.last->followEntry];
}

// What findDecoded(e, offset, DecodedKind::Command) gives when the trail does not lead there; the
// trail's command then notes it as the one that came next.
const Decoded* lookUpCommand(Engine& e, int32_t offset, const CommandTrail& trail) {
    Decoded* d = findDecoded(e, offset, DecodedKind::Command);
    if (d && trail.last != &noCommand && trailValid(e, trail)) {
        trail.last->followAt = offset;
        trail.last->followEntry = static_cast<uint32_t>(d - e.decoded.entries.data());
    }
    return d;
}

}  // namespace

void runTextLine(Engine& e) {
    ScriptSource& s = e.src;
    ExecState& x = e.exec;
    if (!x.preTextDone && x.pretextgosub.active && lineStartsHere(s)) {
        if (e.stack.depth < CallStack::capacity) e.stack.entries[e.stack.depth++] = s.scriptPos;
        e.text.pendingNameTag.clear();
        jumpToLabel(e, x.pretextgosub.label);
        e.text.pageStart = false;
        x.preTextDone = true;
        return;
    }
    if (x.defineMode) fatalScriptError(e, "定義ブロックエラー", "*defineブロックには、表示文はおけません。");
    x.preTextDone = false;
    bool brace = false;
    std::string out;
    x.appendedWaits = 0;
    for (;;) {
        unsigned char c = static_cast<unsigned char>(s.byte(s.scriptPos));
        if (isSjisLead(c) && s.byte(s.scriptPos + 1) != '\0') {
            out += static_cast<char>(c);
            out += s.byte(s.scriptPos + 1);
            s.scriptPos += 2;
            continue;
        }
        if (c == '\0') break;
        if (c == '\n') {
            if (!x.pagetag) break;
            int w = e.text.window.columns > 0 ? e.text.window.columns : 1;
            int n = static_cast<int>(out.size() / 2) % w;
            if (n != 0)
                for (int i = 0; i < w - n; ++i) out += sj("　");
            ++s.scriptPos;
            continue;
        }
        if (c == '{' || c == '}') {
            brace = (c == '{');
            out += static_cast<char>(c);
            ++s.scriptPos;
            continue;
        }
        if (brace) {
            out += static_cast<char>(c);
            ++s.scriptPos;
            continue;
        }
        // The right-click subroutine comes back to the wait it interrupted: the line is cut behind
        // each wait, as for the text hook, so that the wait's own byte is where it starts again.
        if ((c == '@' || c == '\\') && (x.textgosub.active || x.pagetag || e.input.rightClickMode == 2)) {
            out += static_cast<char>(c);
            x.repeatPos = s.scriptPos;
            ++s.scriptPos;
            char next = s.byte(s.scriptPos);
            x.lineContinues = !x.textgosub.active && !x.pagetag && next != '\n' && next != '\0';
            e.commands.showText(e, out);
            if (x.waitResetRequested) resetGame(e);
            return;
        }
        if (c == '$') {
            out += readStringArgument(e);
            continue;
        }
        if ((c == '%' || c == '?') && !(s.scriptPos >= 2 && s.byte(s.scriptPos - 2) == '!')) {
            appendFullWidthNumber(out, readNumberAtom(e));
            continue;
        }
        out += static_cast<char>(c);
        ++s.scriptPos;
    }
    if (x.linepage || x.linepage2) x.appendedWaits = 1;
    if (x.linepage) out += '\\';
    else if (x.linepage2) out += (e.text.line >= e.text.window.lines - x.linepage2Lines) ? '\\' : '@';
    e.commands.showText(e, out);
    if (x.waitResetRequested) resetGame(e);
}

void executeScript(Engine& e, bool defineMode) {
    ScriptSource& s = e.src;
    ExecState& x = e.exec;
    x.defineMode = defineMode;
    if (defineMode) {
        jumpToLabel(e, "define");
        e.traps.clickLabel.clear();
        x.gameStarted = false;
    }
    skipBlanks(e);
    uint32_t statements = 0;
    // Set once when the engine is made; kept at hand for the check before every statement.
    CommandFn beforeStatement = e.commands.beforeStatement;
    CommandFn takeSavePoint = e.commands.takeSavePoint;
    CommandTrail trail = trailOf(e, nullptr);
    while (!x.restartRequested) {
        // A script that loops without ever waiting must still let the player close the window
        // (and let a headless run's clock reach its limit).
        if ((++statements & 4095) == 0) {
            e.platform.busyTick();
            pumpOnce(e);
        }
        if (x.quitRequested) return;  // the player closed the window during a wait
        if (x.resetRequested) {
            resetGame(e);
            x.resetRequested = false;
        }
        if (s.scriptPos == x.resumeTextAt) {  // often a line feed: the wait stood at the line's end
            resumeCutText(e);
            continue;
        }
        char c = s.byte(s.scriptPos);
        // Blanks, line feeds and separators only move on; the traps are looked at before statements.
        // A run of them is passed here at once, each counted as one turn of the loop: nothing that
        // the top of the loop looks at can change before the clock's turn or the cut text's place.
        // When the run ends at a statement with neither of those due, the statement's turn starts here.
        if (isSeparator(c)) {
            bool atStatement = false;
            for (;;) {
                markAndCheck(e.read, s.scriptPos);
                ++s.scriptPos;
                c = s.byte(s.scriptPos);
                if (s.scriptPos == x.resumeTextAt || ((statements + 1) & 4095) == 0) break;
                ++statements;
                if (!isSeparator(c)) {
                    atStatement = true;
                    break;
                }
            }
            if (!atStatement) continue;
        }
        x.rgosubEntered = x.gameLoaded = false;
        x.repeatPos = s.scriptPos;
        if (anyTrapSet(e.traps)) beforeStatement(e);  // the traps' check, which does nothing without one
        markAndCheck(e.read, s.scriptPos);
        // The command here as remembered: looked up once for the save point and the dispatch.
        const Decoded* command = followTrail(e, trail, s.scriptPos);
        c = s.byte(s.scriptPos);  // a trap may have jumped
        if (!command && isAsciiLetter(c)) command = lookUpCommand(e, s.scriptPos, trail);
        // The save point: the state at the start of an empty page. Blanks, separators, comments and
        // labels change nothing it holds, so the statement after them takes it.
        auto savePointDue = [&] {
            return e.text.pageStart && !x.defineMode && e.text.column == 0 && e.text.line == 0 && takeSavePoint;
        };
        if (command && command->userCount == x.userCommands.size()) {
            // A command statement as remembered: no other kind of statement to tell it from.
            if (!savePointUnread(e, command) && savePointDue()) takeSavePoint(e);
            trail = trailOf(e, command);
            runRemembered(e, *command);
            if (e.debug.windowOpen) stepPause(e);
            if ((x.defineMode && x.gameStarted) || x.quitRequested) return;
            continue;
        }
        if (savePointDue() && !startsNoStatement(c) && !savePointUnread(e, command)) takeSavePoint(e);
        switch (c) {
        case '\0':
            fatalScriptError(e, "スクリプトエラー", "ファイルの終端に達しました。");
        case ' ': case '\t': case '\n': case ':': case '~':
            ++s.scriptPos;
            continue;
        case '*':
            x.currentLabelRead = lowerAscii(readLabelName(e));
            x.currentLabelEntry = -1;
            e.labels.log.insert(x.currentLabelRead);
            continue;
        case ';':
            while (s.byte(s.scriptPos) != '\n' && s.byte(s.scriptPos) != '\0') ++s.scriptPos;
            continue;
        case '[':
            if (x.pretextgosub.active) {
                if (s.byte(s.scriptPos + 1) == '[') ++s.scriptPos;
                pretextHookWithTag(e);
                continue;
            }
            break;
        case '>':
            if (x.englishMode) {
                englishLine(e);
                continue;
            }
            break;
        default:
            break;
        }
        if (x.pretextgosub.active && x.zenkakko && static_cast<unsigned char>(c) == 0x81 &&
            static_cast<unsigned char>(s.byte(s.scriptPos + 1)) == 0x79) {
            // 【name】 becomes [[name]] in the buffer, then acts as a name tag.
            s.text[static_cast<size_t>(s.scriptPos)] = '[';
            s.text[static_cast<size_t>(s.scriptPos) + 1] = '[';
            int32_t p = s.scriptPos + 2;
            while (p < s.length && !(static_cast<unsigned char>(s.byte(p)) == 0x81 &&
                                     static_cast<unsigned char>(s.byte(p + 1)) == 0x7A)) {
                p += isSjisLead(static_cast<unsigned char>(s.byte(p))) ? 2 : 1;
            }
            if (p < s.length) {
                s.text[static_cast<size_t>(p)] = ']';
                s.text[static_cast<size_t>(p) + 1] = ']';
            }
            ++s.scriptPos;  // onto the second `[`, as a doubled bracket is read
            pretextHookWithTag(e);
            continue;
        }
        if (isAsciiLetter(c)) {
            trail = trailOf(e, command);
            runCommandStatement(e, command);
            if (e.debug.windowOpen) stepPause(e);
            if ((x.defineMode && x.gameStarted) || x.quitRequested) return;
            continue;
        }
        runTextLine(e);
    }
}

void resetGame(Engine& e) {
    e.exec.preTextDone = false;
    e.exec.resumeTextAt = -1;
    e.exec.waitResetRequested = false;
    resetModules(e);
    clearLocalVariables(e.vars);
    jumpToLabel(e, "start");
    e.stack.depth = 0;
}

namespace {

struct DecodedCommand {
    CommandFn fn = nullptr;  // a built-in command, or
    int32_t user = -1;       // the index of a user command
};

// What a command name stands for: a user command (defsub) first, then a built-in command; a leading
// `_` reaches the built-in command even when a user command has the name.
DecodedCommand resolveCommand(Engine& e, const std::string& read) {
    DecodedCommand d;
    std::string_view name = read;
    if (!name.empty() && name[0] == '_') {
        name.remove_prefix(1);
    } else {
        for (size_t i = 0; i < e.exec.userCommands.size(); ++i) {
            if (e.exec.userCommands[i] != name) continue;
            d.user = static_cast<int32_t>(i);
            return d;
        }
    }
    d.fn = e.commands.find(std::string(name));
    return d;
}

void runResolved(Engine& e, const DecodedCommand& d) {
    if (d.user >= 0) {
        if (e.stack.depth > 999) fatalScriptError(e, "スタックエラー", "defsub文のせいでスタックが溢れました。");
        e.stack.entries[e.stack.depth++] = e.src.scriptPos;
        jumpToLabel(e, e.exec.userCommands[static_cast<size_t>(d.user)]);
        return;
    }
    d.fn(e);
}

inline void runRemembered(Engine& e, const Decoded& command) {
    if (e.exec.waitResetRequested) {
        resetGame(e);
        return;
    }
    e.src.scriptPos = command.end;
    if (command.fn) command.fn(e);
    else runResolved(e, DecodedCommand{nullptr, command.user});
}

[[noreturn]] void unknownCommand(Engine& e, const std::string& read) {
    std::string name = (!read.empty() && read[0] == '_') ? read.substr(1) : read;
    if (const char* family = catalogueFamily(name))
        fatalSjis(e, sj("命令エラー"), sj("命令\"") + name + sj("\"（") + sj(family) + sj("）はこのエンジンではまだ使えません。"));
    fatalSjis(e, sj("構文エラー"), sj("不正な命令\"") + read + sj("\"です。"));
}

}  // namespace

void dispatchCommand(Engine& e, const std::string& read) {
    if (e.exec.waitResetRequested) {
        resetGame(e);
        return;
    }
    if (e.debug.windowOpen) traceCommand(e, read);
    DecodedCommand d = resolveCommand(e, read);
    if (d.user < 0 && !d.fn) {
        if (e.commands.voiceLine && e.commands.voiceLine(e, read)) return;
        unknownCommand(e, read);
    }
    runResolved(e, d);
}

void runCommandStatement(Engine& e, const Decoded* cached) {
    int32_t start = e.src.scriptPos;
    if (cached && cached->userCount == e.exec.userCommands.size()) {
        runRemembered(e, *cached);
        return;
    }
    std::string name = readToken(e);
    if (e.exec.waitResetRequested) {
        resetGame(e);
        return;
    }
    if (e.debug.windowOpen) traceCommand(e, name);
    DecodedCommand d = resolveCommand(e, name);
    if (d.user < 0 && !d.fn) {
        if (e.commands.voiceLine && e.commands.voiceLine(e, name)) return;
        unknownCommand(e, name);
    }
    Decoded entry;
    entry.kind = DecodedKind::Command;
    entry.end = e.src.scriptPos;
    entry.fn = d.fn;
    entry.user = d.user;
    entry.userCount = static_cast<uint32_t>(e.exec.userCommands.size());
    entry.leavesPage = d.fn && e.commands.leavesPage(d.fn);
    rememberDecoded(e, start, entry);
    runResolved(e, d);
}
