// The debug window's text and the trace file: rebuilt before each command, extended by each variable
// read, copied to "debuglog.txt" while `debuglog` is on.
#include "core/sjis.h"
#include "engine/engine.h"

namespace {

// What the text field gives back when the text is read to be extended.
constexpr size_t maxReadBack = 1000;

// The longest start of the text within `limit` bytes that does not split a two-byte character.
size_t prefixWithin(const std::string& s, size_t limit) {
    size_t i = 0;
    while (i < s.size()) {
        size_t n = sjisCharLength(s, i);
        if (i + n > limit) break;
        i += n;
    }
    return i;
}

const char* const traceFile = "debuglog.txt";

void appendTrace(Engine& e, const std::string& bytes) {
    // A trace that cannot be written is skipped, as the engine skips every file it cannot create.
    e.saveFiles.append(traceFile, bytes.data(), bytes.size());
}

// The script line that holds the offset, without its line end.
std::string lineAround(const ScriptSource& s, int32_t offset) {
    if (offset < 0 || offset > s.length) return {};
    int32_t from = offset;
    while (from > 0 && s.byte(from - 1) != '\n') --from;
    int32_t to = offset;
    while (to < s.length && s.byte(to) != '\n' && s.byte(to) != '\0') ++to;
    return std::string(s.at(from), static_cast<size_t>(to - from));
}

}  // namespace

void openDebugWindow(Engine& e) {
    if (e.debug.windowOpen) return;
    e.debug.windowOpen = true;
    e.debug.text.clear();
    e.platform.showDebugWindow(true);
    e.platform.setDebugText(e.debug.text);
    // Traced statements are read afresh, so that every variable read is seen.
    e.decoded.disabled = true;
}

void closeDebugWindow(Engine& e) {
    if (!e.debug.windowOpen) return;
    e.debug.windowOpen = false;
    e.platform.showDebugWindow(false);
    e.decoded.disabled = false;
}

std::string debugPlace(Engine& e, int32_t offset) {
    prepareLineIndex(e.debug.lines, e.src);
    int file = 0, line = 0;
    locateIndexed(e.debug.lines, e.src, offset, file, line);
    return std::to_string(file) + ".txt line:" + std::to_string(line);
}

void traceCommand(Engine& e, const std::string& name) {
    DebugState& d = e.debug;
    d.text = debugPlace(e, e.src.scriptPos) + " " + sj("命令:") + name + "\r\n> " + lineAround(e.src, e.src.scriptPos);
    e.platform.setDebugText(d.text);
    if (d.trace) appendTrace(e, d.text + "\r\n");
}

void traceAccess(Engine& e, const std::string& line) {
    DebugState& d = e.debug;
    if (d.text.size() > maxReadBack) d.text.resize(prefixWithin(d.text, maxReadBack));
    d.text += "\r\n" + line;
    e.platform.setDebugText(d.text);
    if (d.trace) appendTrace(e, line + "\r\n");
}

void stepPause(Engine& e) {
    if (!e.debug.windowOpen || !e.platform.debugStepTicked()) return;
    // The box waits for the author like any other wait for the player.
    e.platform.awaitPlayer(AwaitKind::MessageBox);
    showMessage(e, sj("ステップ実行"), sj("ステップ実行中"), BoxButtons::Ok, BoxIcon::None);
}

void showPlaceInTitle(Engine& e) {
    e.platform.setTitle(e.read.skipMode ? std::string("---") : "(DebugMode) " + debugPlace(e, e.src.scriptPos));
}
