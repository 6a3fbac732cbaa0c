// The real window, driven with synthetic SDL events: the menu bar opens and its commands act, full
// screen and back, and clicks in a scaled window land on the right screen pixel. Runs under xvfb-run;
// skips when no display can be opened.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/sdl/sdl_platform.h"
#include "engine/engine.h"
#include "shell/shell.h"
#include "window/window.h"

namespace {

class SdlWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        // makeSdlPlatform hands back null with a reason in `why` when no display opens, and the
        // test is skipped rather than failed; the static_cast below relies on the returned
        // Platform being an SdlPlatform.
        std::unique_ptr<Platform> p = makeSdlPlatform(why);
        if (!p) GTEST_SKIP() << "no display: " << why;
        platform.reset(static_cast<SdlPlatform*>(p.release()));
        // The engine is built on a reference to the platform, so the platform must live longer
        // than the engine.
        engine = std::make_unique<Engine>(*platform);
        initEngine(*engine);
        // The menu is built into the engine's window state and pushed to the bar before
        // showWindow, so the first settled frames already include the bar whose height the tests
        // measure.
        buildDefaultMenu(e().window);
        updateMenuBar(e());
        platform->showWindow();
        settle();
    }

    Engine& e() { return *engine; }

    // Lets the window system and the engine catch up: pumps events and draws frames.
    void settle(int ms = 150) {
        uint32_t until = SDL_GetTicks() + static_cast<uint32_t>(ms);
        while (SDL_GetTicks() < until) {
            // pumpOnce is called until it returns false, so every queued event is handled before a
            // frame is drawn.
            while (pumpOnce(e())) {
            }
            platform->present(e().screen.displaySurface, {0, 0, -1, -1});
            SDL_Delay(5);
        }
    }

    void push(SDL_Event ev) {
        // Each synthetic event gets the current tick count as its timestamp.
        ev.common.timestamp = SDL_GetTicks();
        SDL_PushEvent(&ev);
    }

    // After the motion it settles for 60 ms so hover-driven state, such as the full-screen bar
    // showing, is updated before the test looks.
    void moveTo(int x, int y) {
        SDL_Event ev{};
        ev.type = SDL_MOUSEMOTION;
        ev.motion.windowID = SDL_GetWindowID(platform->sdlWindow());
        ev.motion.x = x;
        ev.motion.y = y;
        push(ev);
        settle(60);
    }

    // The motion comes first so the pointer is already over the target when the press arrives; the
    // press and the release are each followed by a settle, so the engine sees them as separate
    // events.
    void clickAt(int x, int y) {
        SDL_Event ev{};
        ev.type = SDL_MOUSEMOTION;
        ev.motion.windowID = SDL_GetWindowID(platform->sdlWindow());
        ev.motion.x = x;
        ev.motion.y = y;
        push(ev);
        for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
            SDL_Event b{};
            b.type = type;
            b.button.windowID = ev.motion.windowID;
            b.button.button = SDL_BUTTON_LEFT;
            b.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            b.button.clicks = 1;
            b.button.x = x;
            b.button.y = y;
            push(b);
            settle(60);
        }
    }

    // itemRect gives a menu item's rectangle in window coordinates and the click lands on its
    // centre; returns false when the platform has no rectangle for the key, which the tests treat
    // as fatal.
    bool clickItem(int key) {
        float x0, y0, x1, y1;
        if (!platform->itemRect(key, x0, y0, x1, y1)) return false;
        clickAt(static_cast<int>((x0 + x1) / 2), static_cast<int>((y0 + y1) / 2));
        return true;
    }

    // Queues the down and up events without settling; the caller then runs a modal call (a dialog
    // or a message box) that takes them from the queue.
    void pressKey(SDL_Keycode key) {
        for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
            SDL_Event k{};
            k.type = type;
            k.key.windowID = SDL_GetWindowID(platform->sdlWindow());
            k.key.keysym.sym = key;
            k.key.keysym.scancode = SDL_GetScancodeFromKey(key);
            push(k);
        }
    }

    // Only a key-down with left Alt is sent; the 300 ms settle leaves time for the switch between
    // window and full screen.
    void altEnter() {
        SDL_Event k{};
        k.type = SDL_KEYDOWN;
        k.key.windowID = SDL_GetWindowID(platform->sdlWindow());
        k.key.keysym.sym = SDLK_RETURN;
        k.key.keysym.scancode = SDL_SCANCODE_RETURN;
        k.key.keysym.mod = KMOD_LALT;
        push(k);
        settle(300);
    }

    // Declared before the engine, so it is destroyed after it, in reverse declaration order.
    std::unique_ptr<SdlPlatform> platform;
    std::unique_ptr<Engine> engine;
};

TEST_F(SdlWindow, MenuBarOpensAndItsCommandTakesEffect) {
    int w, h;
    platform->windowSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480 + platform->menuBarHeight(640));  // the bar sits above the picture

    // Key -1 is the top-level menu title; clicking it opens the menu whose item is clicked next.
    ASSERT_TRUE(clickItem(-1));  // "画面"
    EXPECT_TRUE(platform->menuOpen());
    ASSERT_TRUE(clickItem(MenuFull));
    settle(300);
    EXPECT_FALSE(platform->menuOpen());
    // Full screen hides the menu bar as well, which the next check reads from the engine's window
    // state.
    EXPECT_TRUE(platform->isFullscreen());
    EXPECT_TRUE(e().window.menuHidden);

    altEnter();  // and back
    EXPECT_FALSE(platform->isFullscreen());
    platform->windowSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480 + platform->menuBarHeight(640));
}

TEST_F(SdlWindow, ClickOnTheBarIsNotAGameClick) {
    // The first click is in the middle of the bar and must not reach the game; the second, 100
    // pixels below the bar, must.
    clickAt(300, platform->menuBarHeight(640) / 2);
    EXPECT_FALSE(e().input.leftClicked);
    clickAt(300, platform->menuBarHeight(640) + 100);
    EXPECT_TRUE(e().input.leftClicked);
}

TEST_F(SdlWindow, ClicksInAResizedWindowLandOnScreenPixels) {
    int bar = platform->menuBarHeight(1280);
    // The bar height is asked for at the new width, since it is computed per width.
    SDL_SetWindowSize(platform->sdlWindow(), 1280, 960 + bar);  // twice the picture
    settle(300);
    int w, h;
    platform->windowSize(w, h);
    ASSERT_EQ(w, 1280);
    // Worked example: window x 201 maps to 201 / 2 = 100 and y bar + 101 maps to 101 / 2 = 50; the
    // +1 keeps the point inside the doubled pixel rather than on its edge.
    clickAt(2 * 100 + 1, bar + 2 * 50 + 1);
    EXPECT_EQ(e().input.clickX, 100);
    EXPECT_EQ(e().input.clickY, 50);
    // The last window pixel, 1279 across and 959 below the bar, maps to the last picture pixel
    // 639, 479.
    clickAt(1279, bar + 959);
    EXPECT_EQ(e().input.clickX, 639);
    EXPECT_EQ(e().input.clickY, 479);

    menuCommand(e(), MenuScaleCrisp);
    EXPECT_FALSE(platform->smoothScaling());
}

TEST_F(SdlWindow, FullScreenIsLetterboxed) {
    menuCommand(e(), MenuFull);
    settle(300);
    ASSERT_TRUE(platform->isFullscreen());
    int w, h;
    platform->windowSize(w, h);
    // The picture keeps 4:3, centred: scale = min(w / 640, h / 480).
    double scale = std::min(w / 640.0, h / 480.0);
    // Example: on a 1920 by 1080 screen, scale = min(3, 2.25) = 2.25, the picture is 1440 by 1080,
    // left = 240 and top = 0, so the centre click is at 240 + 720 + 1 across.
    int left = static_cast<int>((w - 640 * scale) / 2), top = static_cast<int>((h - 480 * scale) / 2);
    clickAt(left + static_cast<int>(320 * scale) + 1, top + static_cast<int>(240 * scale) + 1);
    EXPECT_EQ(e().input.clickX, 320);
    EXPECT_EQ(e().input.clickY, 240);
    menuCommand(e(), MenuWindow);
    EXPECT_FALSE(platform->isFullscreen());
}

TEST_F(SdlWindow, FullScreenBarAppearsAtTheTopAndStaysWhileAMenuIsOpen) {
    menuCommand(e(), MenuFull);
    settle(300);
    ASSERT_TRUE(platform->isFullscreen());
    // In full screen the bar shows only when the pointer comes near the top edge.
    moveTo(300, 5);
    EXPECT_FALSE(e().window.menuHidden);
    ASSERT_TRUE(clickItem(-1));
    ASSERT_TRUE(platform->menuOpen());
    moveTo(300, 300);  // down into the open menu
    EXPECT_FALSE(e().window.menuHidden);
    clickAt(900, 700);  // a click elsewhere closes the menu and is not the game's
    EXPECT_FALSE(platform->menuOpen());
    EXPECT_FALSE(e().input.leftClicked);
    moveTo(300, 400);
    // With no menu open, moving the pointer away from the top hides the bar again.
    EXPECT_TRUE(e().window.menuHidden);
}

TEST_F(SdlWindow, DialogCancelledWithEscapeKeepsTheValues) {
    // The Escape is queued before the modal volume dialog opens; the dialog reads it and cancels,
    // so the attenuation set here must be unchanged.
    e().window.voiceAttenuation = 30;
    pressKey(SDLK_ESCAPE);
    menuCommand(e(), MenuVolume);  // returns once the dialog took the Escape
    EXPECT_EQ(e().window.voiceAttenuation, 30);
    EXPECT_FALSE(platform->menuOpen());
}

TEST_F(SdlWindow, ConfirmationsInTheWindowTakeEnterAndEscape) {
    // Each key is queued before messageBox runs; Enter must answer Yes and Escape No.
    for (auto [key, expected] : {std::pair{SDLK_RETURN, BoxAnswer::Yes}, std::pair{SDLK_ESCAPE, BoxAnswer::No}}) {
        pressKey(key);
        EXPECT_EQ(platform->messageBox("?", "?", BoxButtons::YesNo, BoxIcon::Question), expected);
    }
}

TEST_F(SdlWindow, GameControllerAxesAndButtons) {
    // A virtual controller with every standard axis and button and no hats; a negative index means
    // SDL could not attach one, and the test is skipped.
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0) GTEST_SKIP() << "no virtual joystick: " << SDL_GetError();
    settle(100);  // the window backend opens the controller that was just attached
    SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(stick, nullptr);
    // Full-scale axis values are read back as 100 and -100; a pressed button reads 128 and a
    // released one 0, with A at index 0 and Start at index 7.
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_START, 1);
    settle(100);
    GamepadState pad;
    ASSERT_TRUE(platform->readGamepad(pad));
    EXPECT_EQ(pad.x, 100);
    EXPECT_EQ(pad.y, -100);
    EXPECT_EQ(pad.buttons[0], 128);
    EXPECT_EQ(pad.buttons[1], 0);
    EXPECT_EQ(pad.buttons[7], 128);
    // Detached so that later tests see no controller.
    SDL_JoystickDetachVirtual(index);
}

// The window's wall clock starts at --date and runs in real time; --seed reaches rnd's generator.
TEST(SdlWorld, StartsAtTheGivenDateWithTheGivenSeed) {
    WorldStart world;
    world.seed = 99;
    world.date = LocalTime{2024, 2, 29, 23, 59, 58};
    SdlPlatform p(world);
    Engine e(p);
    initEngine(e);
    // initEngine seeds the random generator's state from the platform's world seed.
    EXPECT_EQ(e.values.randomState, 99u);
    LocalTime now = p.localTime();
    bool soonAfterStart = false;
    // The wall clock runs in real time from the start, so any time from the start to ten seconds
    // after it is accepted; the given start sits two seconds before midnight, so the accepted
    // times cross into the next day and addSeconds must carry over.
    for (int s = 0; s <= 10; ++s) soonAfterStart = soonAfterStart || now == addSeconds(*world.date, s);
    EXPECT_TRUE(soonAfterStart) << now.year << "-" << now.month << "-" << now.day << " " << now.hour << ":"
                                << now.minute << ":" << now.second;
}

}  // namespace
