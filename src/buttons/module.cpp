// The button waits' row of the module table.
#include "buttons/buttons.h"
#include "engine/engine.h"

namespace {

void open(Engine& e) { registerButtonWaitCommands(e.commands); }

}  // namespace

extern const Module buttonsModule = {"buttons", open, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr};
