// Click and timer traps: armed by the trap commands, checked by the executor before every statement.
#include "input/traps.h"

#include "engine/input_state.h"
#include "script/variables.h"
#include "script/dispatch.h"
#include "script/labels.h"
#include "script/reader.h"
#include "engine/engine.h"
#include "window/window.h"

namespace {

// Copies the label, then clears it before jumping, so a fired trap is disarmed and fires once;
// jumpToLabel gets the copy.
void fire(Engine& e, std::string& label) {
    std::string target = label;
    label.clear();
    jumpToLabel(e, target);
}

// Fires a trap as its state allows: armed jumps, stopped remembers the firing.
void trigger(Engine& e, std::string& label, TrapState& state, bool clearClicks) {
    // A firing already remembered while stopped changes nothing, and the clicks are not cleared
    // either.
    if (state == TrapState::FiredWhileStopped) return;
    // A click trap consumes the click flags that made it fire.
    if (clearClicks) e.input.leftClicked = e.input.rightClicked = false;
    if (state == TrapState::Stopped) state = TrapState::FiredWhileStopped;
    else fire(e, label);
}

// Re-arms the trap; a firing remembered while stopped jumps now, unless the trap was turned off
// meanwhile (empty label).
void resume(Engine& e, std::string& label, TrapState& state) {
    bool fired = state == TrapState::FiredWhileStopped;
    state = TrapState::Armed;
    if (fired && !label.empty()) fire(e, label);
}

enum class TrapWord { Label, Off, Stop, Resume, Other };

// A trap's first argument: a label (returned in `label`) or one of the keywords.
TrapWord readTrapWord(Engine& e, std::string& label) {
    skipBlanks(e);
    if (peek(e) == '*') {
        label = readLabelName(e);
        return TrapWord::Label;
    }
    // Any word other than the three keywords gives Other, which each caller turns into a fatal
    // error.
    std::string w = readToken(e);
    if (w == "off") return TrapWord::Off;
    if (w == "stop") return TrapWord::Stop;
    if (w == "resume") return TrapWord::Resume;
    return TrapWord::Other;
}

// Shared by the five click-trap commands: leftAndRight lets a right click fire too, alsoOnSkip
// lets skip mode fire it, and rightOnly fires on the right click alone.
void clickTrap(Engine& e, bool leftAndRight, bool alsoOnSkip, bool rightOnly) {
    Traps& t = e.traps;
    std::string label;
    switch (readTrapWord(e, label)) {
    case TrapWord::Label:
        t.clickLabel = label;
        t.leftAndRight = leftAndRight;
        t.alsoOnSkip = alsoOnSkip;
        t.rightOnly = rightOnly;
        t.clickState = TrapState::Armed;
        // Only clicks from now on fire it: a click that ended an earlier wait must not.
        e.platform.dropPendingClicks();
        e.input.leftClicked = e.input.rightClicked = false;
        break;
    // off clears only the label and leaves the state as it was; pollTraps and resume treat an
    // empty label as no trap.
    case TrapWord::Off: t.clickLabel.clear(); break;
    case TrapWord::Stop: t.clickState = TrapState::Stopped; break;
    case TrapWord::Resume: resume(e, t.clickLabel, t.clickState); break;
    case TrapWord::Other:
        fatalScriptError(e, "エラー", "trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。");
    }
}

void cmdTrap(Engine& e) { clickTrap(e, false, false, false); }
void cmdTrap2(Engine& e) { clickTrap(e, false, true, false); }
void cmdLrTrap(Engine& e) { clickTrap(e, true, false, false); }
void cmdLrTrap2(Engine& e) { clickTrap(e, true, true, false); }
void cmdRTrap(Engine& e) { clickTrap(e, false, false, true); }

void cmdTimertrap(Engine& e) {
    Traps& t = e.traps;
    std::string label;
    switch (readTrapWord(e, label)) {
    case TrapWord::Label: {
        expectComma(e);
        int32_t ms = readNumericArgument(e);
        t.timerLabel = label;
        // The deadline wraps with the millisecond clock; pollTraps compares through a signed
        // difference. Example: now 4294967000 plus 500 gives 204; at now 4294967100, now minus 204
        // read as int32 is -104, so it is not yet due.
        t.timerDeadline = e.platform.nowMs() + static_cast<uint32_t>(ms);
        t.timerState = TrapState::Armed;
        break;
    }
    case TrapWord::Off: t.timerLabel.clear(); break;
    case TrapWord::Stop: t.timerState = TrapState::Stopped; break;
    case TrapWord::Resume: resume(e, t.timerLabel, t.timerState); break;
    case TrapWord::Other:
        fatalScriptError(e, "エラー",
                         "timertrap命令の第一パラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。");
    }
}

// lr_trap_value %n zeroes the variable and records its number; off sets the record back to -1.
void cmdLrTrapValue(Engine& e) {
    skipBlanks(e);
    if (peek(e) != '%') {
        std::string w = readToken(e);
        if (w != "off") fatalScriptError(e, "構文エラー", "lr_trap_valueの引数は数字変数かoffです。");
        e.input.lrTrapValueVar = -1;
        return;
    }
    int32_t v = readNumberVariable(e, "lr_trap_valueの引数は数字変数かoffです。");
    storeClamped(e, v, 0);
    e.input.lrTrapValueVar = v;
}

}  // namespace

void pollTraps(Engine& e) {
    Traps& t = e.traps;
    InputState& in = e.input;
    // An armed timer that jumps ends the poll, so a click trap cannot also jump at the same
    // statement; a stopped timer only records the firing, and the click trap is still checked.
    if (!t.timerLabel.empty() && static_cast<int32_t>(e.platform.nowMs() - t.timerDeadline) >= 0) {
        bool jumps = t.timerState == TrapState::Armed;
        trigger(e, t.timerLabel, t.timerState, false);
        if (jumps) return;
    }
    if (t.clickLabel.empty()) return;
    // Clicks still waiting in the queue count: let the window procedure see them.
    if (!t.rightOnly)
        for (int i = 0; i < 16 && pumpOnce(e);) ++i;
    // Skip mode fires only trap2 and lr_trap2; a left click fires every kind but r_trap; a right
    // click fires lr_trap, lr_trap2 and r_trap.
    bool fires = (t.alsoOnSkip && e.read.skipMode && !t.rightOnly) || (in.leftClicked && !t.rightOnly) ||
                 (in.rightClicked && (t.leftAndRight || t.rightOnly));
    if (fires) trigger(e, t.clickLabel, t.clickState, true);
}

void registerTrapCommands(CommandTable& t) {
    t.add("trap", cmdTrap);
    t.add("trap2", cmdTrap2);
    t.add("lr_trap", cmdLrTrap);
    t.add("lr_trap2", cmdLrTrap2);
    t.add("r_trap", cmdRTrap);
    t.add("timertrap", cmdTimertrap);
    t.add("lr_trap_value", cmdLrTrapValue);
}
