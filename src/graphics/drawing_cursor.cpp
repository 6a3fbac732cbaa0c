// The mouse cursor of mousecursor: a cursor file (.cur or .ani) from the game folder or the archives
// becomes the window's cursor; `off` brings back the standard arrow. Animated cursors step through
// their frames in the waits' animation pass.
#include <cstdio>

#include "archive/resources.h"
#include "core/sjis.h"
#include "engine/engine.h"
#include "graphics/decode/cursor.h"
#include "graphics/graphics.h"
#include "script/dispatch.h"
#include "script/reader.h"

namespace {

void standardCursor(Engine& e) {
    Graphics& g = e.gfx;
    g.cursorFile.clear();
    g.cursorFrames.clear();
    g.cursorDelays.clear();
    g.cursorFrame = 0;
    e.platform.setCursor(nullptr);
}

void cmdMousecursor(Engine& e) {
    skipBlanks(e);
    char c = peek(e);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        if (readToken(e) != "off") fatalScriptError(e, "エラー", "mousecursorのパラメータは、offかファイル名です。");
        standardCursor(e);
        return;
    }
    std::string name = readStringArgument(e);
    std::optional<std::vector<char>> bytes = readResource(e, name);
    if (!bytes) fatalScriptError(e, "エラー", "カーソルファイルが見つかりません。");
    CursorFrames cursor;
    std::string why;
    if (!decodeCursor(*bytes, cursor, why)) {
        // A broken cursor file leaves the standard arrow and says why.
        std::fprintf(stderr, "velmora: the cursor file \"%s\" cannot be used: %s\n", sjisToUtf8(name).c_str(), why.c_str());
        standardCursor(e);
        return;
    }
    Graphics& g = e.gfx;
    g.cursorFile = name;
    g.cursorFrames = std::move(cursor.frames);
    g.cursorDelays.assign(cursor.delaysMs.begin(), cursor.delaysMs.end());
    g.cursorFrame = 0;
    g.cursorShownAt = e.platform.nowMs();
    e.platform.setCursor(&g.cursorFrames[0]);
}

}  // namespace

void animateCursor(Engine& e) {
    Graphics& g = e.gfx;
    if (g.cursorFrames.size() < 2) return;
    uint32_t now = e.platform.nowMs();
    if (static_cast<int64_t>(now - g.cursorShownAt) < g.cursorDelays[g.cursorFrame]) return;
    g.cursorFrame = (g.cursorFrame + 1) % g.cursorFrames.size();
    g.cursorShownAt = now;
    e.platform.setCursor(&g.cursorFrames[g.cursorFrame]);
}

void registerCursorCommands(CommandTable& t) { t.add("mousecursor", cmdMousecursor); }
