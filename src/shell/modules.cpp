// The module table: every subsystem, in floor order. Start-up registers their commands and runs
// their definition-section hooks in this order, the game reset and the pump walk it, the state dump
// collects their keys, and the save files ask each for its rows.
#include <nlohmann/json.hpp>

#include "core/sjis.h"
#include "engine/engine.h"
#include "shell/shell.h"
#include "window/window.h"

extern const Module scriptModule, archiveModule, soundModule, graphicsModule, inputModule, textModule, buttonsModule,
    persistModule;
extern const Module debugModule, pluginModule;

namespace {

void openWindow(Engine& e) { registerWindowCommands(e.commands); }
void defineWindow(Engine& e) { buildDefaultMenu(e.window); }

// The run's own keys: how it ended, the clock, the message boxes.
void dumpRun(const Engine& e, nlohmann::json& d) {
    d["exit"] = e.exec.exitReason;
    d["time_ms"] = e.platform.nowMs();
    if (e.fatal) {
        d["fatal"] = {{"caption", sjisToUtf8(e.fatal->caption)},
                      {"text", sjisToUtf8(e.fatal->text)},
                      {"file", e.fatal->file},
                      {"line", e.fatal->line}};
    }
    nlohmann::json messages = nlohmann::json::array();
    for (const MessageRecord& m : e.messages)
        messages.push_back({{"caption", sjisToUtf8(m.caption)}, {"text", sjisToUtf8(m.text)}});
    d["messages"] = messages;
}

const Module shellModule = {"shell", openWindow, defineWindow, nullptr, nullptr, nullptr, dumpRun,
                            nullptr, nullptr};

const Module* const moduleTable[] = {&scriptModule, &archiveModule, &soundModule,   &graphicsModule,
                                     &inputModule,  &textModule,    &buttonsModule, &persistModule,
                                     &debugModule,  &pluginModule,  &shellModule};

}  // namespace

std::span<const Module* const> engineModules() { return moduleTable; }

std::string dumpState(const Engine& e) {
    nlohmann::json d;
    for (const Module* m : e.modules)
        if (m->dump) m->dump(e, d);
    return d.dump(2) + "\n";
}
