// The message window's and the text's rows of a save file, the backlog kept with a save, and the
// window made ready for the loaded page.
#include "engine/engine.h"
#include "engine/save_state.h"
#include "graphics/graphics.h"
#include "text/text.h"

namespace {

void serializeRuby(RubyStyle& r, Serializer& s) {
    int32_t on = r.mode != 0, onlyWithParen = r.mode == 2;
    s.i32(on);
    s.i32(r.width);
    s.i32(r.height);
    s.str(r.face);
    s.i32(onlyWithParen);
    if (s.loading()) r.mode = on ? (onlyWithParen ? 2 : 1) : 0;
}

}  // namespace

void serializeTextRow(Engine& e, Serializer& s, SaveRow row) {
    TextPage& t = e.text;
    TextWindow& w = t.window;
    switch (row) {
    case SaveRow::WindowStyle:
        s.boolean(w.bold);
        s.boolean(w.shadow);
        break;
    case SaveRow::TextLine: {
        int32_t line = t.line;
        s.i32(line);
        t.line = line;
        break;
    }
    case SaveRow::TextColour:
        s.i32(t.style.red);
        s.i32(t.style.blue);
        s.i32(t.style.green);
        break;
    case SaveRow::WindowImageShown: {
        // The window's picture as texton and texthide show it; the tag of row 14 is the one used.
        std::string shown = w.background == -1 ? w.backgroundImage : std::string();
        s.str(shown);
        break;
    }
    case SaveRow::TextArea:
        for (int32_t* v : {&w.originX, &w.originY, &w.columns, &w.lines}) s.i32(*v);
        break;
    case SaveRow::Glyphs:
        for (int32_t* v : {&w.glyphW, &w.glyphH, &w.pitchX, &w.pitchY}) s.i32(*v);
        break;
    case SaveRow::WindowColour: s.i32(w.background); break;
    case SaveRow::TextSpeed: s.i32(t.style.speed); break;
    case SaveRow::WindowRect:
        for (int32_t* v : {&w.left, &w.top, &w.right, &w.bottom}) s.i32(*v);
        break;
    case SaveRow::WindowImageTag: s.str(w.backgroundImage); break;
    case SaveRow::WindowErased: {
        bool erased = !w.shown;
        s.boolean(erased);
        w.shown = !erased;
        break;
    }
    case SaveRow::TextMode: s.i32(w.textMode); break;
    case SaveRow::Lookback: s.boolean(t.logging); break;
    case SaveRow::EraseSetting: s.i32(w.eraseMode); break;
    case SaveRow::Ruby: serializeRuby(t.ruby, s); break;
    default: break;
    }
}

void serializeBacklog(Engine& e, Serializer& s) {
    TextPage& t = e.text;
    // The committed pages, then their name tags, parallel to them. A count the file cannot hold (each
    // entry is at least its NUL) is as far as the file goes.
    for (std::deque<std::string>* list : {&t.backlog, &t.backlogTags}) {
        int32_t count = static_cast<int32_t>(list->size());
        s.i32(count);
        if (!s.loading()) {
            for (std::string& entry : *list) s.str(entry);
            continue;
        }
        list->clear();
        for (int32_t i = 0; i < count && s.ok(); ++i) {
            std::string entry;
            s.str(entry);
            if (s.ok()) list->push_back(std::move(entry));
        }
    }
    // Tags and pages stay parallel whatever the file held.
    t.backlogTags.resize(t.backlog.size());
}

void rebuildMessageWindow(Engine& e) {
    TextWindow& w = e.text.window;
    w.backgroundPicture.reset();
    if (w.background == -1 && !w.backgroundImage.empty()) {
        int iw = 0, ih = 0;
        windowImageSize(e, w.backgroundImage, iw, ih);
    }
    w.composed = w.shown;
    e.text.page.clear();
    e.text.pageStart = true;
    newPage(e);
}
