// The backlog viewer: the committed pages shown again in the message window, newest first, paged
// with the wheel, the keys and two arrows at the window's right edge.
#include <algorithm>

#include "core/sjis.h"
#include "engine/engine.h"
#include "graphics/glyph_drawing.h"
#include "graphics/graphics.h"
#include "sound/sound.h"
#include "text/text.h"
#include "window/window.h"

namespace {

// Older and Newer index arrowRect and arrowShown; NoArrow marks that no arrow is lit or hit.
enum Arrow { Older = 0, Newer = 1, NoArrow = -1 };

// State of one open viewer. page runs from 1 (newest) to the backlog size (oldest).
struct Viewer {
    Engine& e;
    int page = 1;  // 1: the newest committed page
    // The picture for arrow a is pictures[a*2] when it is lit and pictures[a*2+1] when it is not.
    ImageSurface pictures[4];  // older lit, older normal, newer lit, newer normal
    Rect arrowRect[2];
    bool arrowShown[2] = {false, false};
    int lit = NoArrow;
    // lastKey and keyRepeated limit how often a held key may turn pages; the KeyUp event resets
    // keyRepeated.
    uint32_t lastKey = 0;
    bool keyRepeated = false;
};

// An empty b leaves a unchanged, so an empty arrow rectangle does not stretch the redraw area.
Rect unite(const Rect& a, const Rect& b) {
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

int pages(const Engine& e) { return static_cast<int>(e.text.backlog.size()); }
bool lead(char c) { return isSjisLead(static_cast<unsigned char>(c)); }

bool usesSprites(const BacklogView& v) {
    return v.olderSprite >= 0 && v.olderSprite < Graphics::spriteCount && v.newerSprite >= 0 && v.newerSprite < Graphics::spriteCount;
}

// The arrow pictures; a game without them shows no arrows rather than stopping.
void loadArrows(Viewer& v) {
    // The pictures are loaded only when the sprites are not in use. quietLoad is raised during
    // loading so that missing pictures load as nothing, and it is restored afterwards.
    Engine& e = v.e;
    if (usesSprites(e.text.view)) return;
    bool quiet = e.gfx.quietLoad;
    e.gfx.quietLoad = true;
    for (int i = 0; i < 4; ++i) loadImageTag(e, v.pictures[i], e.text.view.arrowTags[i]);
    e.gfx.quietLoad = quiet;
}

// The page's text laid out as the renderer lays it out: line feeds, wraps with the kinsoku rules,
// ruby above its base; lines past the window's last are left out.
struct Layout {
    Engine& e;
    Colour colour;
    int column = 0, line = 0;
    int rubyW = 0, rubyH = 0;
    bool rubySpace = false;
};

// In vertical text the roles swap: the window's columns are the lines of the page, and its lines
// are the characters per line.
int linesPerPage(const TextWindow& w) { return w.vertical ? w.columns : w.lines; }
int charsPerLine(const TextWindow& w) { return w.vertical ? w.lines : w.columns; }

void cellPosition(const Layout& L, int& x, int& y) {
    const TextWindow& w = L.e.text.window;
    if (w.vertical) {
        x = w.originX + (w.columns - L.line - 1) * w.pitchX;
        y = w.originY + L.column * w.pitchY;
        if (L.rubySpace) x = x - w.pitchX + w.glyphW;
    } else {
        x = w.originX + L.column * w.pitchX;
        y = w.originY + L.line * w.pitchY;
        if (L.rubySpace) y += (w.pitchY - w.glyphH) + (L.e.text.ruby.mode == 2 ? L.rubyH : 0);
    }
}

// Walks the list one Shift-JIS character at a time (two bytes after a lead byte, otherwise one)
// and compares two bytes at each character start.
bool listHas(const std::string& list, const char* p) {
    for (size_t i = 0; i + 1 < list.size(); i += lead(list[i]) ? 2 : 1)
        if (list[i] == p[0] && list[i + 1] == p[1]) return true;
    return false;
}

void drawGlyph(Layout& L, uint8_t first, uint8_t second, int x, int y, int width, int height) {
    TextPage& t = L.e.text;
    GlyphRequest rq;
    rq.first = first;
    rq.second = second;
    rq.width = width;
    rq.height = height;
    rq.bold = t.window.bold;
    rq.vertical = t.window.vertical != 0;
    rq.face = t.window.pageFont;
    const GlyphCell& cell = t.glyphs.cell(rq);
    blendCell(composedScreen(L.e), nullptr, cell, x, y, L.colour, t.window.shadow, t.style.shadowOffsetSet,
              t.style.shadowDx, t.style.shadowDy);
}

// The characters from i on that kinsoku keeps on this line with the one just drawn.
int keptWithLine(const TextPage& t, const std::string& s, size_t i) {
    // Takes up to eight two-byte characters, stopping at a line feed or a ruby marker. A character
    // counts as kept if it may not end a line, or if the next one may not start a line. The last
    // character collected is never counted, because the loop needs two characters.
    if (!t.kinsoku.enabled) return 0;
    char chars[8][2];
    int count = 0;
    for (size_t k = i; k + 1 < s.size() && count < 8; k += 2) {
        if (s[k] == '\n' || s[k] == '(' || s[k] == '/' || s[k] == ')') break;
        chars[count][0] = s[k];
        chars[count][1] = s[k + 1];
        ++count;
    }
    int kept = 0;
    while (count - kept >= 2) {
        if (listHas(t.kinsoku.noEnd, chars[kept])) ++kept;
        else if (listHas(t.kinsoku.noStart, chars[kept + 1])) ++kept;
        else break;
    }
    return kept;
}

// The ruby characters are spread over the base's span. For a span of 96 and three ruby characters
// (6 bytes), spacing is 192/7 = 27 and margin is (96-81)/2 = 7, so character k starts at 7+27k and
// is centred in its 27. Horizontal ruby sits above the base; vertical ruby sits to the right of
// it.
void drawRubyText(Layout& L, const std::string& ruby, int startX, int startY, int span) {
    const TextWindow& w = L.e.text.window;
    int chars = static_cast<int>(ruby.size() / 2);
    if (chars == 0) return;
    int spacing = span * 2 / static_cast<int>(ruby.size() + 1);
    int margin = (span - spacing * chars) / 2;
    for (int k = 0; k < chars; ++k) {
        int along = margin + k * spacing;
        int x = w.vertical ? startX + w.glyphW : startX + along + (spacing - L.rubyW) / 2;
        int y = w.vertical ? startY + along + (spacing - L.rubyH) / 2 : startY - L.rubyH;
        drawGlyph(L, static_cast<uint8_t>(ruby[2 * k]), static_cast<uint8_t>(ruby[2 * k + 1]), x, y, L.rubyW, L.rubyH);
    }
}

void drawPageText(Engine& e, const std::string& s) {
    TextPage& t = e.text;
    const TextWindow& w = t.window;
    // A negative viewer colour falls back to the text style's own colour.
    int32_t rgb = t.view.colour >= 0 ? t.view.colour : (t.style.red << 16 | t.style.green << 8 | t.style.blue);
    Layout L{e, packedColour(rgb)};
    L.rubyW = t.ruby.width == -1 ? w.glyphW / 2 : t.ruby.width;
    L.rubyH = t.ruby.height == -1 ? w.glyphH / 2 : t.ruby.height;
    // Ruby mode 1 always reserves ruby space; mode 2 reserves it only when the page holds a ruby
    // group.
    L.rubySpace = t.ruby.mode == 1 || (t.ruby.mode == 2 && s.find('(') != std::string::npos);
    int rubyX = 0, rubyY = 0, rubyStartColumn = 0;
    bool inRuby = false;
    // Text past the window's last line is not drawn.
    for (size_t i = 0; i < s.size() && L.line < linesPerPage(w);) {
        char c = s[i];
        if (c == '\n') {
            L.column = 0;
            ++L.line;
            ++i;
            continue;
        }
        // '(' opens a ruby base; the position and column of the base's first character are
        // remembered.
        if (c == '(') {
            cellPosition(L, rubyX, rubyY);
            rubyStartColumn = L.column;
            inRuby = true;
            ++i;
            continue;
        }
        // '/' ends the base. The ruby text runs to ')', or to the end of the page when there is
        // none. Its span is the base's character count times the pitch.
        if (c == '/' && inRuby) {
            size_t close = s.find(')', i);
            if (close == std::string::npos) close = s.size();
            int span = (L.column - rubyStartColumn) * (w.vertical ? w.pitchY : w.pitchX);
            drawRubyText(L, s.substr(i + 1, close - i - 1), rubyX, rubyY, span);
            inRuby = false;
            i = close + 1;
            continue;
        }
        // A lone trailing byte cannot form a character and is not drawn.
        if (i + 1 >= s.size()) break;
        if (L.column >= charsPerLine(w)) {
            L.column = 0;
            if (++L.line >= linesPerPage(w)) break;
        }
        int x, y;
        cellPosition(L, x, y);
        drawGlyph(L, static_cast<uint8_t>(c), static_cast<uint8_t>(s[i + 1]), x, y, w.glyphW, w.glyphH);
        i += 2;
        ++L.column;
        // Wraps early when the characters kinsoku keeps with this one would overflow the line. The
        // wrap is skipped at the end of the page or before a line feed, which wraps on its own, so
        // no blank line appears.
        if (L.column + keptWithLine(t, s, i) >= charsPerLine(w) && i < s.size() && s[i] != '\n') {
            L.column = 0;
            ++L.line;
        }
    }
}

// The arrows: pictures at the window's right edge, or the two sprites where the script put them.
void placeArrows(Viewer& v) {
    Engine& e = v.e;
    const TextWindow& w = e.text.window;
    // The older arrow shows unless the oldest page is shown; the newer arrow shows unless the
    // newest page is shown.
    v.arrowShown[Older] = v.page < pages(e);
    v.arrowShown[Newer] = v.page > 1;
    const BacklogView& view = e.text.view;
    if (usesSprites(view)) {
        int numbers[2] = {view.olderSprite, view.newerSprite};
        for (int a = 0; a < 2; ++a) {
            Sprite& sp = e.gfx.sprites[size_t(numbers[a])];
            // A sprite arrow shows only when its sprite has a tag. A sprite with several cells
            // shows cell 1 while its arrow is lit.
            sp.visible = v.arrowShown[a] && !sp.tag.empty();
            if (sp.pic.cellCount > 1) sp.pic.currentCell = v.lit == a ? 1 : 0;
            v.arrowRect[a] = {sp.x, sp.y, sp.x + sp.pic.visibleWidth() - 1, sp.y + sp.pic.height() - 1};
            markSprite(e, numbers[a]);
        }
        return;
    }
    // The normal picture sets the size. The older arrow sits at the window's top right and the
    // newer arrow at its bottom right. A missing picture gives an empty rectangle and hides its
    // arrow.
    for (int a = 0; a < 2; ++a) {
        const ImageSurface& pic = v.pictures[a * 2 + 1];
        int width = pic.loaded() ? pic.visibleWidth() : 0, height = pic.loaded() ? pic.height() : 0;
        int top = a == Older ? w.top : w.bottom - height + 1;
        v.arrowRect[a] = {w.right - width + 1, top, w.right, top + height - 1};
        if (!pic.loaded()) v.arrowShown[a] = false;
    }
}

void drawArrowPictures(Viewer& v) {
    Engine& e = v.e;
    if (usesSprites(e.text.view)) return;
    for (int a = 0; a < 2; ++a) {
        if (!v.arrowShown[a]) continue;
        ImageSurface& pic = v.pictures[a * 2 + (v.lit == a ? 0 : 1)];
        Rect clip{0, 0, e.screen.screenWidth - 1, e.screen.screenHeight - 1};
        drawImage(pic, composedScreen(e), &clip, v.arrowRect[a].left, v.arrowRect[a].top, e.screen.screenWidth,
                  e.screen.screenHeight);
    }
}

// The window background, page n's text and the arrows, shown at once.
void drawViewer(Viewer& v) {
    Engine& e = v.e;
    // The page number stays nonzero while the viewer is open; closing the viewer sets it back to
    // 0.
    e.text.viewerPage = v.page;
    placeArrows(v);
    Rect r = windowArea(e, 2);
    Rect all = r;
    for (int a = 0; a < 2; ++a)
        if (usesSprites(e.text.view)) all = unite(all, v.arrowRect[a]);
    recomposeArea(e, all);
    const std::string* page = backlogPageAt(e, v.page);
    if (page) drawPageText(e, *page);
    drawArrowPictures(v);
    showArea(e, all, false);
}

// Rectangles include their edges, and a hidden arrow is never hit.
int arrowAt(const Viewer& v, int x, int y) {
    for (int a = 0; a < 2; ++a)
        if (v.arrowShown[a] && x >= v.arrowRect[a].left && x <= v.arrowRect[a].right && y >= v.arrowRect[a].top && y <= v.arrowRect[a].bottom) return a;
    return NoArrow;
}

// Positive steps go to older pages. A step past either end does nothing and plays no sound.
void turn(Viewer& v, int by) {
    int next = v.page + by;
    if (next < 1 || next > pages(v.e)) return;
    v.page = next;
    playInterfaceSound(v.e, v.e.text.view.pageTurnSound);
    drawViewer(v);
}

// Keys repeat at most every 125 ms.
bool keyAllowed(Viewer& v) {
    uint32_t now = v.e.platform.nowMs();
    if (v.keyRepeated && now - v.lastKey < 125) return false;
    v.lastKey = now;
    v.keyRepeated = true;
    return true;
}

// One event of the viewer's loop; false when it closes the viewer.
bool handle(Viewer& v, const Event& ev) {
    InputState& in = v.e.input;
    switch (ev.type) {
    case EventType::MouseMove: {
        int over = arrowAt(v, ev.x, ev.y);
        if (over != v.lit) {
            v.lit = over;
            drawViewer(v);
        }
        return true;
    }
    // Turning the wheel forward goes to an older page.
    case EventType::Wheel:
        turn(v, ev.wheel > 0 ? 1 : -1);
        return true;
    case EventType::KeyDown:
        if (ev.key == KeyPageUp || ev.key == KeyUp) {
            if (keyAllowed(v)) turn(v, 1);
        } else if (ev.key == KeyPageDown || ev.key == KeyDown) {
            // Down on the newest page closes the viewer.
            if (v.page == 1) return false;
            if (keyAllowed(v)) turn(v, -1);
        }
        return true;
    case EventType::KeyUp:
        v.keyRepeated = false;
        // Releasing Escape closes the viewer; releasing any other key keeps it open.
        return ev.key != KeyEscape;
    case EventType::MouseUp:
        if (ev.button == MouseButton::Left) {
            // The click is consumed. A left click outside both arrows closes the viewer.
            in.leftClicked = false;
            int a = arrowAt(v, ev.x, ev.y);
            if (a == NoArrow) return false;
            turn(v, a == Older ? 1 : -1);
            return true;
        }
        if (ev.button == MouseButton::Right) {
            // A right click closes the viewer.
            in.rightClicked = false;
            return false;
        }
        return true;
    default:
        return true;
    }
}

bool interrupted(const Engine& e) { return waitHandedBack(e.exec); }

// Picture arrows disappear when the screen is recomposed, but sprite arrows stay until they are
// hidden and marked here.
void hideSpriteArrows(Engine& e) {
    const BacklogView& view = e.text.view;
    if (!usesSprites(view)) return;
    for (int n : {view.olderSprite, view.newerSprite}) {
        e.gfx.sprites[size_t(n)].visible = false;
        markSprite(e, n);
    }
}

}  // namespace

// An empty backlog plays the fifth menu sound and returns false. Otherwise the viewer runs until
// handle or an interruption ends it, then restores the window and returns true.
bool openBacklogViewer(Engine& e) {
    if (e.text.backlog.empty()) {
        playInterfaceSound(e, e.choices.style.menuSounds[4]);
        return false;
    }
    TextWindow& w = e.text.window;
    // These three window flags are saved here and restored when the viewer closes.
    bool textHidden = w.textHidden, shown = w.shown, composed = w.composed;
    w.textHidden = true;
    w.composed = true;
    Viewer v{e};
    loadArrows(v);
    // The first draw places the arrows. If the pointer is already over one, the viewer is drawn
    // again with that arrow lit.
    int px = e.input.mouseX, py = e.input.mouseY;
    e.platform.pointer(px, py);
    drawViewer(v);
    v.lit = arrowAt(v, px, py);
    if (v.lit != NoArrow) drawViewer(v);
    e.platform.dropPendingClicks();
    e.platform.awaitPlayer(AwaitKind::Backlog);
    for (;;) {
        if (interrupted(e)) break;
        Event ev;
        if (!e.platform.pollEvent(ev)) {
            idle(e);
            continue;
        }
        // The window procedure sees every event before the viewer handles it.
        windowProc(e, ev);
        if (!handle(v, ev)) break;
        bool playerTurnOver = ev.type == EventType::MouseUp || ev.type == EventType::KeyUp || ev.type == EventType::Wheel;
        if (playerTurnOver && !interrupted(e)) e.platform.awaitPlayer(AwaitKind::Backlog);
    }
    e.text.viewerPage = 0;
    // The click flags are cleared so the click that closed the viewer does not reach the script.
    e.input.leftClicked = e.input.rightClicked = false;
    e.input.lastMessage = LastMessage::None;
    hideSpriteArrows(e);
    // A nonzero erase mode takes the message window away when the viewer closes.
    if (e.text.window.eraseMode != 0) takeWindowAway(e, true);
    w.textHidden = textHidden;
    w.shown = shown;
    w.composed = composed;
    // The whole screen is recomposed and shown, with the window's flags restored.
    Rect screen{0, 0, e.screen.screenWidth - 1, e.screen.screenHeight - 1};
    recomposeArea(e, screen);
    showArea(e, screen, true);
    return true;
}
