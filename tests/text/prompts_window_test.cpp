// The inline text field and the input dialog in the real window: typed text arrives through SDL text
// input; Tab and Enter end them. Runs under xvfb-run; skips when no display can be opened.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/sdl/sdl_platform.h"
#include "core/sjis.h"

namespace {

// Pushes an event from a timer, while the field's own loop runs.
Uint32 pushLater(Uint32, void* param) {
    SDL_PushEvent(static_cast<SDL_Event*>(param));
    return 0;
}

SDL_Event typed(const char* utf8) {
    SDL_Event ev{};
    ev.type = SDL_TEXTINPUT;
    std::snprintf(ev.text.text, sizeof ev.text.text, "%s", utf8);
    return ev;
}

SDL_Event keyDown(SDL_Keycode k) {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.sym = k;
    ev.key.keysym.scancode = SDL_GetScancodeFromKey(k);
    ev.key.state = SDL_PRESSED;
    return ev;
}

class Prompts : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        std::unique_ptr<Platform> p = makeSdlPlatform(why);
        if (!p) GTEST_SKIP() << "no display: " << why;
        platform.reset(static_cast<SdlPlatform*>(p.release()));
        platform->setScreenSize(640, 480);
        platform->showWindow();
    }
    std::unique_ptr<SdlPlatform> platform;
};

TEST_F(Prompts, TextFieldTakesJapaneseTextAndEndsOnTab) {
    SDL_Event text = typed("あいう"), tab = keyDown(SDLK_TAB);
    SDL_TimerID a = SDL_AddTimer(300, pushLater, &text), b = SDL_AddTimer(600, pushLater, &tab);
    std::string value = sj("前");
    TextFieldSpec spec;
    spec.rect = {100, 100, 299, 129};
    FieldEnd end = platform->textField(spec, value);
    SDL_RemoveTimer(a);
    SDL_RemoveTimer(b);
    EXPECT_EQ(end, FieldEnd::Tab);
    EXPECT_EQ(sjisToUtf8(value), "前あいう");
}

TEST_F(Prompts, DialogWithoutCancelIsAcceptedWithEnter) {
    SDL_Event text = typed("42"), enter = keyDown(SDLK_RETURN);
    SDL_TimerID a = SDL_AddTimer(300, pushLater, &text), b = SDL_AddTimer(600, pushLater, &enter);
    PromptSpec spec;
    spec.caption = sj("数値入力");
    spec.prompt = sj("数は？");
    spec.cancellable = false;
    spec.dialogWidth = 300;
    spec.dialogHeight = 120;
    std::string value;
    EXPECT_TRUE(platform->promptDialog(spec, value));
    SDL_RemoveTimer(a);
    SDL_RemoveTimer(b);
    EXPECT_EQ(value, "42");
}

}  // namespace
