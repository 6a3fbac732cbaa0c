// The state dump of a headless run: one JSON object, texts in UTF-8.
#include <nlohmann/json.hpp>

#include "platform/sjis.h"
#include "shell/engine.h"
#include "shell/shell.h"

using nlohmann::json;

namespace {

// Maps a byte offset in the loaded script to a file index and line through locateOffset, names
// that file with scriptFileName, and also hands the name back through fileOut when the caller
// passes one.
json positionOf(const Engine& e, int32_t offset, std::string* fileOut = nullptr) {
    int file = 0, line = 0;
    locateOffset(e.src, offset, file, line);
    std::string name = scriptFileName(e.files, file);
    if (fileOut) *fileOut = name;
    return json{{"file", name}, {"line", line}};
}

}  // namespace

BoxAnswer showMessage(Engine& e, const std::string& caption, const std::string& text, BoxButtons buttons,
                      BoxIcon icon) {
    // The record keeps the caption and text in Shift-JIS as given, and it is stored before the box
    // is shown. dumpState converts both to UTF-8 when it writes the messages array.
    e.messages.push_back({caption, text});
    return e.platform.messageBox(caption, text, buttons, icon);
}

std::string dumpState(const Engine& e) {
    json d;
    d["exit"] = e.exitReason;
    d["time_ms"] = e.platform.nowMs();
    if (e.fatal) {
        d["fatal"] = {{"caption", sjisToUtf8(e.fatal->caption)},
                      {"text", sjisToUtf8(e.fatal->text)},
                      {"file", e.fatal->file},
                      {"line", e.fatal->line}};
    }
    d["position"] = e.src.text.empty() ? json{{"file", "0.txt"}, {"line", 1}} : positionOf(e, e.src.scriptPos);
    d["label"] = e.exec.currentLabel;
    json num = json::object(), str = json::object();
    // Only non-zero numbers and non-empty strings are written, keyed by their index as a decimal
    // string. For example, num[5] == 3 gives "5": 3. When every variable is clear, both objects
    // stay empty rather than absent.
    for (size_t i = 0; i < Variables::count; ++i) {
        if (e.vars.num[i] != 0) num[std::to_string(i)] = e.vars.num[i];
        if (!e.vars.str[i].empty()) str[std::to_string(i)] = sjisToUtf8(e.vars.str[i]);
    }
    d["num"] = num;
    d["str"] = str;
    d["text"] = {{"page", sjisToUtf8(e.text.page)}, {"column", e.text.column}, {"line", e.text.line}};
    json backlog = json::array();
    for (const std::string& p : e.text.backlog) backlog.push_back(sjisToUtf8(p));
    d["backlog"] = backlog;
    const TextWindow& w = e.text.window;
    // The rectangle is written as the array [left, top, right, bottom].
    d["window"] = {{"shown", w.shown}, {"rect", json::array({w.left, w.top, w.right, w.bottom})}};
    d["bg"] = sjisToUtf8(e.gfx.bgName);
    // Standing slots 0, 1 and 2 become the keys l, c and r.
    d["standing"] = {{"l", sjisToUtf8(e.gfx.standing[0].tag)},
                     {"c", sjisToUtf8(e.gfx.standing[1].tag)},
                     {"r", sjisToUtf8(e.gfx.standing[2].tag)}};
    json sprites = json::object();
    for (size_t n = 0; n < e.gfx.sprites.size(); ++n) {
        const Sprite& s = e.gfx.sprites[n];
        // Sprites with an empty tag are left out, and the rest are keyed by their index. An index
        // with no entry is therefore a sprite without a tag.
        if (s.tag.empty()) continue;
        sprites[std::to_string(n)] = {{"tag", sjisToUtf8(s.tag)}, {"x", s.x}, {"y", s.y}, {"visible", s.visible},
                                      {"cell", s.pic.currentCell},
                                      {"opacity", s.pic.opacity < 0 ? 255 : s.pic.opacity}};
    }
    d["sprites"] = sprites;
    // The sound key always has the same shape: an empty bgm name and an empty channels object.
    d["sound"] = {{"bgm", ""}, {"channels", json::object()}};
    json messages = json::array();
    for (const MessageRecord& m : e.messages)
        messages.push_back({{"caption", sjisToUtf8(m.caption)}, {"text", sjisToUtf8(m.text)}});
    d["messages"] = messages;
    // The JSON is indented by two spaces and ends with a newline.
    return d.dump(2) + "\n";
}
