// The input row of the module table: the wait, trap and button commands, the traps checked before
// every statement, and the traps and cursors of a game reset.
#include "engine/engine.h"
#include "input/buttons.h"
#include "input/traps.h"
#include "input/waits.h"

namespace {

void open(Engine& e) {
    CommandTable& t = e.commands;
    registerWaitCommands(t);
    registerTrapCommands(t);
    registerButtonCommands(t);
    t.beforeStatement = pollTraps;
}

void reset(Engine& e) {
    e.traps = Traps{};
    e.input.rightClickEnabled = 1;
    loadDefaultCursors(e);
}

}  // namespace

extern const Module inputModule = {"input", open, nullptr, reset, nullptr, nullptr, nullptr, serializeInputRow, nullptr};
