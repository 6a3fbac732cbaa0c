// The functions the executable exports to plug-in libraries (include/velmora/plugin.h). Plug-ins
// call them without a context argument, so the engine that last called into a plug-in is kept
// here. A script error met inside one (AllocDIB of a picture that cannot be loaded) is kept until
// the plug-in returns; meanwhile the exports do nothing and VelmDoEvents asks the plug-in to stop.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "archive/archive.h"
#include "core/sjis.h"
#include "graphics/drawing.h"
#include "graphics/graphics.h"
#include "platform/font_list.h"
#include "plugin/plugin.h"
#include "velmora/plugin.h"
#include "window/window.h"

namespace {

// Set by bindPluginExports; the exports act on whichever engine bound last.
Engine* engine = nullptr;
// While this holds an error, ready() returns null, so every export that checks it does nothing
// until raisePendingPluginError clears it.
std::exception_ptr pending;
// The storage behind the dest and source contexts: each call rewrites the same struct, so a
// plug-in's earlier handle sees the newest description.
VelmSurface describedDest, describedSrc;

// The engine, when a plug-in may act on it now.
Engine* ready() { return pending ? nullptr : engine; }

// Runs an export's work; a script error (or memory running out) is kept for after the plug-in.
template <class Work>
void guarded(Work work) {
    try {
        // Catches everything so that no exception crosses into the plug-in's C code; the engine
        // rethrows it once the plug-in returns.
        work();
    } catch (...) {
        pending = std::current_exception();
    }
}

// Returns d itself as the context, with its pixel pointer taken from s's pixels at the time of the
// call.
VelmDC describe(VelmSurface& d, Surface& s) {
    d.width = s.width;
    d.height = s.height;
    d.stride = s.stride;
    d.pixels = s.pixels.data();
    return &d;
}

// Copies a picture to (0, 0) of a plug-in's context, clipped to it (24-bit contexts only).
void copyToContext(const Surface& from, VelmDC dc) {
    if (!dc || !dc->pixels || !from.loaded()) return;
    // A 24-bit picture is used as it is; any other depth is first converted into a 24-bit copy.
    Surface copy = from.bitsPerPixel == 24 ? Surface() : as24Bit(from);
    const Surface& src = from.bitsPerPixel == 24 ? from : copy;
    // Clipped to both sizes: an 800x600 picture in a 640x480 context copies 640x480.
    int w = std::min(src.width, dc->width), h = std::min(src.height, dc->height);
    // A stride too short to hold a row of width * 3 bytes is refused rather than overrunning rows.
    if (w <= 0 || h <= 0 || dc->stride < dc->width * 3) return;
    // Rows are stored bottom-up: source row 0 goes to the context's last row, for example row 479
    // of a 480-row context.
    for (int y = 0; y < h; ++y)
        std::memcpy(dc->pixels + static_cast<size_t>(dc->height - 1 - y) * dc->stride, src.row(y),
                    static_cast<size_t>(w) * 3);
}

Sprite* spriteAt(Engine& e, int n) {
    // Out-of-range numbers give null, and every caller returns on null.
    if (n < 0 || n >= Graphics::spriteCount) return nullptr;
    return &e.gfx.sprites[static_cast<size_t>(n)];
}

void drawSprite(int n, int cell, int opacity, int x, int y, const int* transform) {
    Engine* e = ready();
    if (!e || !spriteAt(*e, n)) return;
    guarded([&] {
        // The arguments are packed in the order preparedSprite reads a script's values.
        const int32_t v[3] = {n, cell, opacity};
        ImageSurface* p = preparedSprite(*e, v);
        if (!p) return;
        int sw = e->screen.screenWidth, sh = e->screen.screenHeight;
        if (!transform) {
            drawImage(*p, e->screen.displaySurface, nullptr, x, y, sw, sh);
            return;
        }
        TransformedSprite t;
        t.x = x;
        t.y = y;
        t.scaleX = transform[0];
        t.scaleY = transform[1];
        t.rotation = transform[2];
        // Lends the prepared picture to t without copying, and the second swap hands it back so
        // the sprite keeps its picture.
        std::swap(t.pic, *p);
        drawTransformedSprite(t, e->screen.displaySurface, wholeScreen(*e), sw, sh);
        std::swap(t.pic, *p);
    });
}

}  // namespace

// Must run before a plug-in is entered, so that ready() sees the engine; the screen surfaces are
// made now so the contexts describe existing pictures.
void bindPluginExports(Engine& e) {
    engine = &e;
    setArchiveExportEngine(&e);
    ensureScreenSurfaces(e);
}

void raisePendingPluginError(Engine&) {
    if (!pending) return;
    std::exception_ptr p = pending;
    // Cleared before rethrowing so that the exports work again on the next call into a plug-in.
    pending = nullptr;
    std::rethrow_exception(p);
}

// The contexts of the window's picture, the display and the scene, for the effect library.
VelmSurface* windowContext(Engine& e) {
    // Kept apart from describedDest and describedSrc, so the window's context does not overwrite
    // theirs.
    static VelmSurface d;
    return describe(d, windowPicture(e));
}
VelmSurface* displayContext(Engine& e) { return describe(describedDest, e.screen.displaySurface); }
VelmSurface* sceneContext(Engine& e) { return describe(describedSrc, e.gfx.scene); }

#define VELM_EXPORT extern "C" __attribute__((visibility("default")))

VELM_EXPORT VelmDC VelmGetDestDC(void) {
    Engine* e = ready();
    return e ? displayContext(*e) : nullptr;
}

VELM_EXPORT VelmDC VelmGetSrcDC(void) {
    Engine* e = ready();
    return e ? sceneContext(*e) : nullptr;
}

// Returned even while an error is pending; a plug-in can only pass it back as a handle.
VELM_EXPORT VelmWindow VelmGetWindow(void) { return engine; }

VELM_EXPORT int VelmGetWindowSize(int* width, int* height) {
    if (!engine) return 0;
    if (width) *width = engine->screen.screenWidth;
    if (height) *height = engine->screen.screenHeight;
    // Returns the height, or 0 when no engine is bound.
    return engine->screen.screenHeight;
}

VELM_EXPORT void VelmRefreshWindow(void) {
    if (Engine* e = ready()) guarded([&] { presentToWindow(*e, e->screen.displaySurface, wholeScreen(*e)); });
}

// Returns 1 to ask the plug-in to stop: no engine is ready, an error came up while pumping, or the
// engine is closing; otherwise it waits 2 ms, handles one round of messages and returns 0.
VELM_EXPORT int VelmDoEvents(void) {
    Engine* e = ready();
    if (!e) return 1;
    guarded([&] {
        e->platform.sleepMs(2);
        pumpOnce(*e);
    });
    return pending || e->exec.closing ? 1 : 0;
}

VELM_EXPORT void VelmGetFontType(char* name, int* index) {
    if (!engine || !name) return;
    // The name buffer is the plug-in's: a font name is short, 63 bytes and the NUL at most.
    std::string font = engine->text.window.defaultFont.substr(0, 63);
    std::memcpy(name, font.c_str(), font.size() + 1);
    // The index is the position in the font list whose name matches the default font in UTF-8;
    // without a match *index is left as it was, and with duplicates the last match wins.
    std::vector<FontFamily> fonts = japaneseFontFamilies();
    std::string utf8 = sjisToUtf8(engine->text.window.defaultFont);
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i].name == utf8 && index) *index = static_cast<int>(i);
}

VELM_EXPORT void BltSpriteTo(VelmDC dc, int n) {
    Engine* e = ready();
    if (Sprite* s = e ? spriteAt(*e, n) : nullptr) copyToContext(s->pic.dib, dc);
}

VELM_EXPORT void BltBGTo(VelmDC dc) {
    if (Engine* e = ready()) copyToContext(e->gfx.background, dc);
}

VELM_EXPORT int GetSpriteData(int n, int* width, int* height, int* cells) {
    Engine* e = ready();
    Sprite* s = e ? spriteAt(*e, n) : nullptr;
    if (!s) return 0;
    if (width) *width = s->pic.visibleWidth();
    if (height) *height = s->pic.height();
    if (cells) *cells = s->pic.cellCount;
    return s->pic.cellCount;
}

VELM_EXPORT void RenderSprite(int n, int cell, int x, int y, int opacity) {
    Engine* e = ready();
    Sprite* s = e ? spriteAt(*e, n) : nullptr;
    if (!s) return;
    // The cell and opacity are stored even when nothing is drawn; with 4 cells, cell 7 becomes 3,
    // and with 0 cells any cell becomes 0.
    s->pic.currentCell = std::clamp(cell, 0, std::max(s->pic.cellCount - 1, 0));
    s->pic.opacity = std::clamp(opacity, 0, 255);
    // Sprites without a tag or with a tag starting with '*' keep the state above but are not
    // drawn.
    if (!s->pic.loaded() || s->tag.empty() || s->tag[0] == '*') return;
    Rect clip{x, y, x + s->pic.visibleWidth(), y + s->pic.height()};
    drawImage(s->pic, e->gfx.scene, &clip, x, y, e->screen.screenWidth, e->screen.screenHeight);
}

VELM_EXPORT void DrawBG(void) {
    Engine* e = ready();
    if (!e) return;
    // The background is copied unscaled at the origin; any part beyond the display is left to
    // blit.
    blit(e->gfx.background, 0, 0, e->screen.displaySurface, 0, 0, e->gfx.background.width, e->gfx.background.height);
}

VELM_EXPORT void DrawBG2(int x, int y, int scaleX, int scaleY, int rotation) {
    Engine* e = ready();
    if (!e) return;
    // Packed in the order drawBackgroundTransformed reads a script's arguments.
    const int32_t v[5] = {x, y, scaleX, scaleY, rotation};
    guarded([&] { drawBackgroundTransformed(*e, v); });
}

VELM_EXPORT void DrawSP(int n, int cell, int opacity, int x, int y) { drawSprite(n, cell, opacity, x, y, nullptr); }

VELM_EXPORT void DrawSP2(int n, int cell, int opacity, int x, int y, int scaleX, int scaleY, int rotation) {
    const int transform[3] = {scaleX, scaleY, rotation};
    drawSprite(n, cell, opacity, x, y, transform);
}

VELM_EXPORT void DrawClear(void) {
    if (Engine* e = ready()) e->screen.displaySurface.fill(0, 0, 0);
}

VELM_EXPORT void DrawFill(int r, int g, int b) {
    auto byte = [](int c) { return static_cast<uint8_t>(std::clamp(c, 0, 255)); };
    // fill takes blue, green, red; each part is clamped, so 300 becomes 255 and -5 becomes 0.
    if (Engine* e = ready()) e->screen.displaySurface.fill(byte(b), byte(g), byte(r));
}

VELM_EXPORT void AllocDIB(VelmDIB* out, const char* tag) {
    if (!out) return;
    *out = VelmDIB{0, 0, 0, nullptr};
    Engine* e = ready();
    if (!e || !tag) return;
    guarded([&] {
        ImageSurface picture;
        loadImageTagJpegAware(*e, picture, tag);
        const Surface& d = picture.dib;
        if (!d.loaded()) return;
        // Allocated with malloc because FreeDIB releases it with free; the third field is the
        // palette size, 0 for 24-bit pictures.
        void* pixels = std::malloc(d.pixels.size());
        if (!pixels) return;
        std::memcpy(pixels, d.pixels.data(), d.pixels.size());
        *out = VelmDIB{d.width, d.height, d.bitsPerPixel == 24 ? 0 : static_cast<int32_t>(d.palette.size()), pixels};
    });
}

VELM_EXPORT void FreeDIB(VelmDIB* in) {
    if (!in) return;
    std::free(in->pixels);
    // Reset so a second FreeDIB on the same DIB passes null to free, which does nothing.
    in->pixels = nullptr;
}
