// The interpreter's row of the module table: its command families, its fresh state at each start of
// the definition section, and its keys of the state dump.
#include <nlohmann/json.hpp>

#include "core/sjis.h"
#include "script/dispatch.h"
#include "script/executor.h"
#include "script/labels.h"
#include "script/values.h"
#include "script/variables.h"
#include "engine/engine.h"
#include "engine/modules.h"
#include "script/source/source.h"

namespace {

// Adds the interpreter's command families to the table and seeds the random state from the
// platform.
void open(Engine& e) {
    CommandTable& t = e.commands;
    registerLabelCommands(t);
    registerExecutorCommands(t);
    registerControlCommands(t);
    registerVariableCommands(t);
    registerValueCommands(t);
    registerStringCommands(t);
    registerSystemCommands(t);
    e.values.randomState = e.platform.randomSeed();
}

// Runs at each start of the definition section. It clears definitions, execution state, call stack
// depth, the label log (so `lchk` is false again) and every variable.
void define(Engine& e) {
    resetDefinitions(e.vars);
    e.exec = ExecState{};
    e.stack.depth = 0;
    e.labels.log.clear();
    clearAllVariables(e.vars);
}

void dump(const Engine& e, nlohmann::json& d) {
    // This default is used when no script text is loaded.
    nlohmann::json position{{"file", "0.txt"}, {"line", 1}};
    if (!e.src.text.empty()) {
        int file = 0, line = 0;
        locateOffset(e.src, e.src.scriptPos, file, line);
        position = {{"file", scriptFileName(e.files, file)}, {"line", line}};
    }
    d["position"] = position;
    d["label"] = currentLabelName(e);
    nlohmann::json num = nlohmann::json::object(), str = nlohmann::json::object();
    // Only non-zero numbers and non-empty strings are written, with strings converted from
    // Shift_JIS to UTF-8.
    for (size_t i = 0; i < Variables::count; ++i) {
        if (e.vars.num[i] != 0) num[std::to_string(i)] = e.vars.num[i];
        if (!e.vars.str[i].empty()) str[std::to_string(i)] = sjisToUtf8(e.vars.str[i]);
    }
    d["num"] = num;
    d["str"] = str;
}

}  // namespace

// The null slots are entries this module does not provide.
extern const Module scriptModule = {"script", open, define, nullptr, nullptr, nullptr, dump, serializeScriptRow,
                                    nullptr};
