// The right-click menu in the real window: a right click opens it, a save through the slot screen
// and its confirmation, then a load the same way brings the saved page back. The player's clicks
// are SDL events pushed each time the engine waits for the player. Then the save and load dialogs
// driven by keys. Runs under xvfb-run; skips without a display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <vector>

#include "core/sjis.h"
#include "engine/engine.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/system_files.h"
#include "shell/shell.h"

namespace {

// One turn of the player: the wait the engine is expected to be in, and where to click in it
// (screen pixels; right: the right button).
struct Turn {
    AwaitKind wait;
    int x, y;
    bool right = false;
};

// Three pages; the menu saves and loads. Item and slot positions are those of the menu's and the
// slot screen's default layout at 640 x 480.
const char* const game =
    "*define\n"
    "rmenu \"セーブ\",save,\"ロード\",load,\"終了\",end\n"
    "game\n"
    "*start\n"
    "bg #406080,1\n"
    "mov %0,1\n一ページ目\\\n"
    "mov %0,2\n二ページ目\\\n"
    "mov %0,3\n三ページ目\\\n"
    "end\n";

const std::vector<Turn> turns = {
    {AwaitKind::Page, 300, 300},               // page one
    {AwaitKind::Page, 300, 300, true},         // page two: the menu
    {AwaitKind::SystemMenu, 290, 220},         // "セーブ"
    {AwaitKind::SystemMenu, 110, 162},         // slot 1
    {AwaitKind::Confirm, 220, 275},            // yes
    {AwaitKind::Page, 300, 300},               // page two again: on to page three
    {AwaitKind::Page, 300, 300, true},         // page three: the menu
    {AwaitKind::SystemMenu, 290, 248},         // "ロード"
    {AwaitKind::SystemMenu, 110, 162},         // slot 1
    {AwaitKind::Confirm, 220, 275},            // yes: page two comes back
    {AwaitKind::Page, 300, 300},               // page two, loaded
    {AwaitKind::Page, 300, 300},               // page three: the end
};
const size_t pageLoaded = 10;  // the turn played on the loaded page

class PlayingWindow : public SdlPlatform {
public:
    Engine* engine = nullptr;
    size_t turn = 0;
    std::vector<AwaitKind> waits;       // the wait each turn was played in, in order
    int pageAfterLoad = 0;              // %0 on the loaded page
    std::string textAfterLoad;
    bool awaiting = false;
    AwaitKind lastWait = AwaitKind::Other;
    uint32_t giveUpAt = SDL_GetTicks() + 20000;  // a screen that never came: play on, so the test fails
    std::optional<Turn> press;  // a click whose pointer moved there and whose button is still to come

    // As headless, a wait only asks: the player's next turn is handed over once the engine has taken
    // every event it had, and only to the screen that turn is meant for (a screen may ask again as a
    // click that closes it is released).
    void awaitPlayer(AwaitKind kind) override {
        awaiting = true;
        lastWait = kind;
    }
    bool pollEvent(Event& ev) override {
        if (SdlPlatform::pollEvent(ev)) return true;
        if (press) {  // the pointer has arrived: now the button
            pushButton(*press);
            press.reset();
        } else if (awaiting && (turn >= turns.size() || turns[turn].wait == lastWait || SDL_GetTicks() > giveUpAt)) {
            awaiting = false;
            waits.push_back(lastWait);
            playTurn();
        } else {
            return false;
        }
        return SdlPlatform::pollEvent(ev);
    }

private:
    void playTurn() {
        if (turn == pageLoaded) {
            pageAfterLoad = engine->vars.num[0];
            textAfterLoad = sjisToUtf8(engine->text.page);
        }
        if (turn >= turns.size()) {  // a wait the game should not have: play on to its end
            ++turn;
            click(300, 300, false);
            return;
        }
        const Turn& t = turns[turn++];
        click(t.x, t.y, t.right);
    }

    // A player's click: the pointer moves there first, and the button follows once the engine has
    // taken the move (as a hand does).
    void click(int x, int y, bool right) {
        SDL_Event m{};
        m.type = SDL_MOUSEMOTION;
        m.motion.windowID = SDL_GetWindowID(sdlWindow());
        m.motion.x = x;
        m.motion.y = y + pictureTop();
        m.common.timestamp = SDL_GetTicks();
        SDL_PushEvent(&m);
        press = Turn{AwaitKind::Other, x, y, right};
    }

    void pushButton(const Turn& t) {
        for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
            SDL_Event b{};
            b.type = type;
            b.button.windowID = SDL_GetWindowID(sdlWindow());
            b.button.button = t.right ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
            b.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            b.button.clicks = 1;
            b.button.x = t.x;
            b.button.y = t.y + pictureTop();
            b.common.timestamp = SDL_GetTicks();
            SDL_PushEvent(&b);
        }
    }

    // The menu bar sits above the picture.
    int pictureTop() {
        int w, h;
        SDL_GetWindowSize(sdlWindow(), &w, &h);
        return h - 480;
    }
};

// A game folder holding one script, played to its end in a window that outlives it.
struct WindowGame {
    std::string dir = makeTempDir();
    std::unique_ptr<Engine> engine;

    explicit WindowGame(const char* script) {
        std::ofstream(dir + "/0.txt", std::ios::binary) << utf8ToSjis(script);
    }
    Engine& start(SdlPlatform& window) {
        engine = std::make_unique<Engine>(window);
        initEngine(*engine);
        engine->options.gameDir = engine->options.saveDir = dir;
        engine->files.setRoot(dir);
        engine->saveFiles.setRoot(dir);
        engine->tempDir = makeTempDir();
        return *engine;
    }
    void run() {
        try {
            runGame(*engine);
        } catch (const RunEnd&) {
        }
    }
    bool saved(int slot) const { return std::ifstream(dir + "/save" + std::to_string(slot) + ".dat").good(); }
    ~WindowGame() {
        if (engine) {
            shutdownEngine(*engine);
            std::string temp = engine->tempDir;
            engine.reset();
            removeTree(temp);
        }
        removeTree(dir);
    }
};

TEST(SystemMenuWindow, RightClickSavesAndLoadsThroughTheSlotScreens) {
    auto window = std::make_unique<PlayingWindow>();
    std::string why;
    if (!window->open(why)) GTEST_SKIP() << "no display: " << why;
    WindowGame g(game);
    window->engine = &g.start(*window);
    g.run();
    EXPECT_EQ(g.engine->exec.exitReason, "end");
    std::vector<AwaitKind> expected;
    for (const Turn& t : turns) expected.push_back(t.wait);
    EXPECT_EQ(window->waits, expected) << "the menu, the slot screens and the confirmations came in turn";
    EXPECT_TRUE(g.saved(1)) << "slot 1 was saved";
    EXPECT_EQ(window->pageAfterLoad, 2) << "the load went back to the saved page";
    EXPECT_NE(window->textAfterLoad.find("二ページ目"), std::string::npos) << window->textAfterLoad;
}

// The save and load dialogs of systemcall: the game saves through the dialog, then loads through
// it; the global %200 (which a load leaves alone) lets the loaded game go on to its end.
const char* const dialogGame =
    "*define\n"
    "game\n"
    "*start\n"
    "mov %0,1\n"
    "if %200==0 systemcall savedlg\n"
    "if %200==0 mov %0,2:mov %200,1:systemcall loaddlg\n"
    "end\n";

// The player's keys in the dialog: Down twice (slot 1 to slot 3), then Enter. Each comes a while
// after the one before, so that the dialog draws a frame for each.
const SDL_Keycode dialogKeys[] = {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN};

class DialogWindow : public SdlPlatform {
public:
    int dialogs = 0;
    bool slotDialog(const std::string& caption, const std::string& okText, const std::vector<std::string>& items,
                    int& selected) override {
        ++dialogs;
        next = 0;
        SDL_TimerID timer = SDL_AddTimer(250, pushNext, this);
        bool ok = SdlPlatform::slotDialog(caption, okText, items, selected);
        SDL_RemoveTimer(timer);
        return ok;
    }

private:
    size_t next = 0;  // the next key event: a press and a release for each key

    static Uint32 pushNext(Uint32 interval, void* param) {
        auto* w = static_cast<DialogWindow*>(param);
        size_t n = w->next++;
        if (n >= 2 * std::size(dialogKeys)) return 0;
        SDL_Event ev{};
        ev.type = n % 2 ? SDL_KEYUP : SDL_KEYDOWN;
        ev.key.state = n % 2 ? SDL_RELEASED : SDL_PRESSED;
        ev.key.keysym.sym = dialogKeys[n / 2];
        ev.key.keysym.scancode = SDL_GetScancodeFromKey(dialogKeys[n / 2]);
        ev.key.windowID = SDL_GetWindowID(w->sdlWindow());
        SDL_PushEvent(&ev);
        return interval;
    }
};

TEST(SystemMenuWindow, SaveAndLoadDialogsTakeTheSlotChosenWithTheKeys) {
    auto window = std::make_unique<DialogWindow>();
    std::string why;
    if (!window->open(why)) GTEST_SKIP() << "no display: " << why;
    WindowGame g(dialogGame);
    g.start(*window);
    g.run();
    EXPECT_EQ(g.engine->exec.exitReason, "end");
    EXPECT_EQ(window->dialogs, 2);
    EXPECT_TRUE(g.saved(3)) << "slot 3 was saved";
    EXPECT_FALSE(g.saved(1));
    EXPECT_EQ(g.engine->vars.num[0], 1) << "the load brought back the saved game";
}

}  // namespace
