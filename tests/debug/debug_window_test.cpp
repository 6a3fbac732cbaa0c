// The debug window as a real second window: placed below the main one, its step box ticked by a
// click, closed by its close box; the main window's close box still ends the game while it is open.
// Runs under xvfb-run; skips when no display can be opened.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "platform/sdl/sdl_platform.h"
#include "shell/shell.h"
#include "window/window.h"

namespace {

// Each test gets a real SDL platform and an engine on it. Tests drive the windows with synthetic
// SDL events and let the engine's loop handle them.
class SdlDebug : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        std::unique_ptr<Platform> p = makeSdlPlatform(why);
        // Without a display, makeSdlPlatform gives null and a reason, and the test is skipped.
        if (!p) GTEST_SKIP() << "no display: " << why;
        // The cast relies on makeSdlPlatform returning an SdlPlatform.
        platform.reset(static_cast<SdlPlatform*>(p.release()));
        engine = std::make_unique<Engine>(*platform);
        initEngine(*engine);
        // Settling after showWindow lets the window appear before positions and sizes are read.
        platform->showWindow();
        settle();
    }

    Engine& e() { return *engine; }

    // Pumps every pending event over ms milliseconds. Events pushed before the call are handled by
    // the time it returns.
    void settle(int ms = 150) {
        uint32_t until = SDL_GetTicks() + static_cast<uint32_t>(ms);
        while (SDL_GetTicks() < until) {
            while (pumpOnce(e())) {
            }
            platform->debugStepTicked();  // as after each command: the window draws its text
            SDL_Delay(5);
        }
    }

    void push(SDL_Event ev) {
        // Pushed events carry the current time as their timestamp.
        ev.common.timestamp = SDL_GetTicks();
        SDL_PushEvent(&ev);
    }

    // A motion event first puts the pointer on the point; then a left press and a release follow,
    // with a pause after each so the events are handled in order.
    void clickIn(SDL_Window* w, int x, int y) {
        uint32_t id = SDL_GetWindowID(w);
        SDL_Event m{};
        m.type = SDL_MOUSEMOTION;
        m.motion.windowID = id;
        m.motion.x = x;
        m.motion.y = y;
        push(m);
        settle(60);
        for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
            SDL_Event b{};
            b.type = type;
            b.button.windowID = id;
            b.button.button = SDL_BUTTON_LEFT;
            b.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            b.button.clicks = 1;
            b.button.x = x;
            b.button.y = y;
            push(b);
            settle(60);
        }
    }

    // Sends the window's close event, as its close box would.
    void closeBox(SDL_Window* w) {
        SDL_Event c{};
        c.type = SDL_WINDOWEVENT;
        c.window.event = SDL_WINDOWEVENT_CLOSE;
        c.window.windowID = SDL_GetWindowID(w);
        push(c);
        settle(60);
    }

    std::unique_ptr<SdlPlatform> platform;
    std::unique_ptr<Engine> engine;
};

TEST_F(SdlDebug, OpensBelowTheMainWindowAndTicksItsStepBox) {
    openDebugWindow(e());
    settle();
    const SdlDebugWindow* d = platform->debugWindow();
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(d->sdlWindow()), "デバッグウィンドウ");
    int mx = 0, my = 0, mw = 0, mh = 0, dx = 0, dy = 0;
    SDL_GetWindowPosition(platform->sdlWindow(), &mx, &my);
    SDL_GetWindowSize(platform->sdlWindow(), &mw, &mh);
    SDL_GetWindowPosition(d->sdlWindow(), &dx, &dy);
    EXPECT_EQ(dx, mx);
    // The debug window shares the main window's left edge and sits 40 pixels below its bottom
    // edge.
    EXPECT_EQ(dy, my + mh + 40);

    EXPECT_FALSE(platform->debugStepTicked());
    float x0, y0, x1, y1;
    d->stepBoxRect(x0, y0, x1, y1);
    ASSERT_GT(x1, x0);
    // A click 6 pixels inside the step box's left edge at its vertical middle ticks the box; a
    // second click unticks it.
    clickIn(d->sdlWindow(), static_cast<int>(x0 + 6), static_cast<int>((y0 + y1) / 2));
    EXPECT_TRUE(platform->debugStepTicked());
    EXPECT_FALSE(e().input.leftClicked);  // the click was the debug window's, not the game's
    clickIn(d->sdlWindow(), static_cast<int>(x0 + 6), static_cast<int>((y0 + y1) / 2));
    EXPECT_FALSE(platform->debugStepTicked());
}

TEST_F(SdlDebug, ItsCloseBoxClosesItOnly) {
    openDebugWindow(e());
    settle();
    ASSERT_NE(platform->debugWindow(), nullptr);
    closeBox(platform->debugWindow()->sdlWindow());
    EXPECT_FALSE(e().debug.windowOpen);
    EXPECT_EQ(platform->debugWindow(), nullptr);
    // Closing the debug window neither ends the game nor leaves a window behind.
    EXPECT_FALSE(e().exec.quitRequested);
}

TEST_F(SdlDebug, TheMainCloseBoxStillEndsTheGame) {
    // Closing without confirmation lets the close box end the game without asking.
    e().window.closeWithoutConfirmation = true;
    openDebugWindow(e());
    settle();
    closeBox(platform->sdlWindow());
    EXPECT_TRUE(e().exec.quitRequested);
}

}  // namespace
