// Message boxes, and the walks over the module table.
#include "engine/engine.h"

#include <algorithm>

BoxAnswer showMessage(Engine& e, const std::string& caption, const std::string& text, BoxButtons buttons,
                      BoxIcon icon) {
    e.messages.push_back({caption, text});
    return e.platform.messageBox(caption, text, buttons, icon);
}

Rect pasteMovieFrame(MovieState& mv, Surface& c) {
    const int w = mv.width, h = mv.height;
    if (!mv.video || w <= 0 || h <= 0 || !c.loaded()) return {};
    // A rectangle inside the picture takes the movie's picture converted straight into it (rows from
    // the top: surfaces are stored bottom-up, so upward in memory); one that sticks out goes through
    // a whole converted frame, of which the visible part is copied.
    if (mv.x >= 0 && mv.y >= 0 && mv.x + w <= c.width && mv.y + h <= c.height) {
        mv.video->convert(c.at(mv.x, mv.y), -c.stride, w, h);
        return {mv.x, mv.y, mv.x + w - 1, mv.y + h - 1};
    }
    mv.frame.resize(static_cast<size_t>(w) * 3 * static_cast<size_t>(h));
    mv.video->convert(mv.frame.data(), w * 3, w, h);
    const int left = std::max(mv.x, 0), right = std::min(mv.x + w, c.width);
    const int top = std::max(mv.y, 0), bottom = std::min(mv.y + h, c.height);
    if (left >= right || top >= bottom) return {};
    for (int y = top; y < bottom; ++y)
        std::copy_n(mv.frame.data() + (static_cast<size_t>(y - mv.y) * w + static_cast<size_t>(left - mv.x)) * 3,
                    (right - left) * 3, c.at(left, y));
    return {left, top, right - 1, bottom - 1};
}

uint32_t mixerMs(uint64_t frames) { return static_cast<uint32_t>(frames * 1000 / kMixRate); }

uint32_t movieNowMs(Engine& e, const MovieState& mv) {
    uint64_t played;
    if (mv.soundClock && e.platform.audioPlayedFrames(played)) return mixerMs(played);
    return e.platform.nowMs();
}

void holdMovie(Engine& e, bool hold) {
    MovieState& mv = e.sound.movie;
    if (!mv.video || mv.held == hold) return;
    const uint32_t now = movieNowMs(e, mv);
    if (hold) {
        mv.heldAtMs = now;
    } else {
        // The pass goes on from where it stopped: every time still ahead moves by the pause.
        const uint32_t paused = now - mv.heldAtMs;
        mv.startMs += paused;
        mv.passEndsMs += paused;
    }
    mv.held = hold;
    e.sound.mixer->pauseStream(StreamMovie, hold);
}

namespace {

// The window's picture, made screen-sized when it is not (what it held is then overwritten by the
// caller's copy).
Surface& sizedWindowPicture(Engine& e) {
    Surface& w = e.screen.windowPicture;
    if (w.width != e.screen.screenWidth || w.height != e.screen.screenHeight)
        w.create(e.screen.screenWidth, e.screen.screenHeight);
    return w;
}

}  // namespace

void presentToWindow(Engine& e, const Surface& s, const Rect& r) {
    Surface& w = sizedWindowPicture(e);
    MovieState& mv = e.sound.movie;
    if (mv.playing && &s != &w) {
        // The movie plays over the scene: the scene changes beneath it.
        copyRect(s, w, r);
        pasteMovieFrame(mv, w);
        e.platform.present(w, r);
        return;
    }
    if (&s != &w) copyRect(s, w, r);
    e.platform.present(s, r);
}

void presentCopy(Engine& e, const Surface& s, const Rect& r) {
    Surface& d = e.screen.displaySurface;
    if (e.sound.movie.playing || &s == &d) {
        copyRect(s, d, r);
        presentToWindow(e, d, r);
        return;
    }
    copyRectTwice(s, d, sizedWindowPicture(e), r);
    e.platform.present(d, r);
}

void defineModules(Engine& e) {
    for (const Module* m : e.modules)
        if (m->define) m->define(e);
}

void resetModules(Engine& e) {
    for (const Module* m : e.modules)
        if (m->reset) m->reset(e);
}

void tickModules(Engine& e) {
    for (const Module* m : e.modules)
        if (m->tick) m->tick(e);
}

void frameModules(Engine& e) {
    for (const Module* m : e.modules)
        if (m->frame) m->frame(e);
}

void shutdownModules(Engine& e) {
    for (const Module* m : e.modules)
        if (m->shutdown) m->shutdown(e);
}
