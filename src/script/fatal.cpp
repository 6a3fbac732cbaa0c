// The fatal error report: message, place, and the script text just before the error.
#include <cstdio>

#include "core/sjis.h"
#include "script/reader.h"
#include "engine/engine.h"

namespace {

// The box text: "message\n\n", "N.txt line:L\n", then up to two lines before the current one
// (each after an LF marked `|`) and the current line up to the error (after the LF marked `>`).
std::string buildReport(Engine& e, const std::string& message, std::string& fileName, int& line) {
    int32_t pos = e.src.scriptPos;
    if (pos < 0) pos = 0;
    if (pos > e.src.length) pos = e.src.length;
    // Running out of memory may interrupt the loading of the script itself.
    if (static_cast<size_t>(pos) >= e.src.text.size())
        pos = e.src.text.empty() ? 0 : static_cast<int32_t>(e.src.text.size() - 1);
    int file = 0;
    locateOffset(e.src, pos, file, line);
    fileName = scriptFileName(e.files, file);

    int32_t lf[3] = {0, 0, 0};  // nearest first
    for (int32_t j = pos - 1, found = 0; j >= 0 && found < 3; --j)
        if (e.src.byte(j) == '\n') lf[found++] = j;
    int32_t from = lf[2];
    // A single very long line is shown by its end only.
    constexpr int32_t maxContext = 1900;
    if (pos - from > maxContext) from = pos - maxContext;

    std::string out = message + "\n\n" + fileName + " line:" + std::to_string(line) + "\n";
    for (int32_t j = from; j < pos; ++j) {
        char c = e.src.byte(j);
        out += c;
        if (c == '\n') out += (j == lf[0]) ? '>' : '|';
    }
    return out;
}

}  // namespace

ScriptError scriptErrorReport(Engine& e, const std::string& caption, const std::string& message) {
    ScriptError err;
    err.caption = caption;
    err.text = buildReport(e, message, err.file, err.line);
    return err;
}

void fatalSjis(Engine& e, const std::string& caption, const std::string& message) {
    throw scriptErrorReport(e, caption, message);
}

void fatalScriptError(Engine& e, std::string_view caption, std::string_view message) {
    fatalSjis(e, utf8ToSjis(caption), utf8ToSjis(message));
}
