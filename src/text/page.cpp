// Until the glyph renderer draws them, text lines are kept as page text: `@` waits for a click,
// `\` waits and starts a new page.
#include "text/page.h"

#include "input/input_state.h"
#include "platform/sjis.h"
#include "shell/engine.h"

namespace {

void newPage(Engine& e) {
    TextPage& t = e.text;
    if (!t.page.empty()) t.backlog.push_back(t.page);
    t.page.clear();
    t.column = t.line = t.halfColumn = 0;
    t.pageStart = true;
}

void advanceCursor(TextPage& t, int halfWidths) {
    t.halfColumn += halfWidths;
    t.column = t.halfColumn / 2;
    if (t.column >= t.columns) {
        t.halfColumn = 0;
        t.column = 0;
        ++t.line;
    }
}

}  // namespace

void displayText(Engine& e, const std::string& text) {
    TextPage& t = e.text;
    e.input.lastDisplayChars = 0;
    for (size_t i = 0; i < text.size(); i += sjisCharLength(text, i)) ++e.input.lastDisplayChars;
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == '@' || c == '\\') {
            ++i;
            // Until the glyph renderer places the cursor: the message window's default grid.
            e.input.textAnchorX = 21 + t.column * 26;
            e.input.textAnchorY = 16 + t.line * 28;
            clickWait(e, c == '\\');
            if (c == '\\') newPage(e);
            if (e.exec.resetRequested || e.exec.waitResetRequested || e.closing) return;
            continue;
        }
        size_t n = sjisCharLength(text, i);
        t.page.append(text, i, n);
        t.pageStart = false;
        advanceCursor(t, static_cast<int>(n));
        i += n;
    }
}
