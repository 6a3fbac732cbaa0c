// The debugging aids' row of the module table: their commands and the `debug` key of the state dump.
#include <nlohmann/json.hpp>

#include "core/sjis.h"
#include "debug/aids.h"
#include "engine/engine.h"
#include "engine/modules.h"

namespace {

void open(Engine& e) { registerDebugCommands(e.commands); }

void dump(const Engine& e, nlohmann::json& d) {
    d["debug"] = {{"open", e.debug.windowOpen}, {"text", sjisToUtf8(e.debug.text)}};
}

}  // namespace

extern const Module debugModule = {"debug", open, nullptr, nullptr, nullptr, nullptr, dump, nullptr, nullptr};
