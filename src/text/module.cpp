// The text row of the module table: the text, window, choice and prompt commands, the renderer that
// shows the executor's text lines, the text tables of the definition section, the text reset and
// the text's keys of the state dump.
#include <nlohmann/json.hpp>

#include "core/sjis.h"
#include "engine/engine.h"
#include "text/choices.h"
#include "text/text.h"

namespace {

void open(Engine& e) {
    CommandTable& t = e.commands;
    registerTextCommands(t);
    registerMessageWindowCommands(t);
    registerChoiceCommands(t);
    registerBacklogCommands(t);
    registerReadStateCommands(t);
    t.showText = displayText;
    e.input.backlogViewer = openBacklogViewer;
}

void dump(const Engine& e, nlohmann::json& d) {
    const TextPage& t = e.text;
    d["text"] = {{"page", sjisToUtf8(t.page)}, {"column", t.column}, {"line", t.line}};
    nlohmann::json backlog = nlohmann::json::array();
    for (const std::string& p : t.backlog) backlog.push_back(sjisToUtf8(p));
    d["backlog"] = backlog;
    const ReadState& r = e.read;
    d["modes"] = {{"skip", r.skipMode}, {"auto", r.autoMode}, {"read_checking", r.checking}};
    const TextWindow& w = t.window;
    d["window"] = {{"shown", w.shown}, {"rect", nlohmann::json::array({w.left, w.top, w.right, w.bottom})}};
}

// The game reset ends both modes.
void reset(Engine& e) {
    resetText(e);
    e.read.skipMode = e.read.autoMode = false;
}

}  // namespace

extern const Module textModule = {"text", open, initTextTables, reset, nullptr, nullptr, dump, serializeTextRow,
                           nullptr};
