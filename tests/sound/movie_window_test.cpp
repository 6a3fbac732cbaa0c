// A movie in the real window: its pictures reach the window on the sound card's clock, its sound the
// card (SDL's disk driver stands in for it), and a click in the window ends it. Runs under xvfb-run; skips without a display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/engine.h"
#include "movie_fixtures.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/system_files.h"
#include "shell/shell.h"

namespace {

// The window, noting the red pictures it is given and clicking in itself once the movie has shown
// red for a while, as a player would. It notes too whether the pictures kept to the sound card and
// whether the first came only once the card had played up to the movie's sound.
class ClickingWindow : public SdlPlatform {
public:
    int redShown = 0;
    bool clicked = false;
    uint32_t firstRedAt = 0;
    const Engine* engine = nullptr;
    bool onSoundClock = false, firstAfterItsSound = false;

    void present(const Surface& s, const Rect& dirty) override {
        SdlPlatform::present(s, dirty);
        if (!s.loaded() || dirty.empty()) return;
        const uint8_t* p = s.at(s.width / 2, s.height / 2);
        if (!(p[2] > 200 && p[1] < 60 && p[0] < 60)) return;
        if (redShown++ == 0) {
            firstRedAt = SDL_GetTicks();
            const MovieState& mv = engine->sound.movie;
            uint64_t played = 0;
            onSoundClock = mv.soundClock;
            firstAfterItsSound = audioPlayedFrames(played) && static_cast<int32_t>(mixerMs(played) - mv.startMs) >= 0;
        }
        if (!clicked && SDL_GetTicks() - firstRedAt >= 400) clickMiddle();
    }

private:
    void clickMiddle() {
        clicked = true;
        int w, h;
        SDL_GetWindowSize(sdlWindow(), &w, &h);
        for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
            SDL_Event b{};
            b.type = type;
            b.button.windowID = SDL_GetWindowID(sdlWindow());
            b.button.button = SDL_BUTTON_LEFT;
            b.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            b.button.clicks = 1;
            b.button.x = w / 2;
            b.button.y = h / 2;
            b.common.timestamp = SDL_GetTicks();
            SDL_PushEvent(&b);
        }
    }
};

int peakOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int peak = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        int16_t s = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    return peak;
}

TEST(MovieWindow, AMoviePlaysInTheWindowAndAClickEndsIt) {
    const std::string movie = solidMovie(255, 0, 0, 250);  // ten seconds of red with a tone
    ASSERT_FALSE(movie.empty()) << "FFmpeg's MPEG-1 encoder is missing";
    const std::string dir = makeTempDir(), card = dir + "/card.raw";
    std::ofstream(dir + "/m.mpg", std::ios::binary) << movie;
    std::ofstream(dir + "/0.txt", std::ios::binary) << "*define\ngame\n*start\nmpegplay2 %1,\"m.mpg\",1\nmov %2,1\nend\n";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", card.c_str(), 1);
    auto window = std::make_unique<ClickingWindow>();
    std::string why;
    if (!window->open(why)) {
        removeTree(dir);
        GTEST_SKIP() << "no display: " << why;
    }
    auto e = std::make_unique<Engine>(*window);
    window->engine = e.get();
    initEngine(*e);
    e->options.gameDir = e->options.saveDir = dir;
    e->files.setRoot(dir);
    e->saveFiles.setRoot(dir);
    e->tempDir = makeTempDir();
    const auto started = std::chrono::steady_clock::now();
    try {
        runGame(*e);
    } catch (const RunEnd&) {
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    EXPECT_EQ(e->exec.exitReason, "end");
    EXPECT_EQ(e->vars.num[1], 1) << "the movie played";
    EXPECT_EQ(e->vars.num[2], 1);
    EXPECT_TRUE(window->clicked);
    EXPECT_GE(window->redShown, 5) << "the movie's pictures reach the window";
    EXPECT_TRUE(window->onSoundClock) << "the pictures follow the sound card";
    EXPECT_TRUE(window->firstAfterItsSound);
    EXPECT_LT(took.count(), 6000) << "the click ended the ten-second movie";
    EXPECT_FALSE(e->sound.movie.playing);
    shutdownEngine(*e);
    std::string temp = e->tempDir;
    e.reset();
    window.reset();
    EXPECT_GT(peakOf(card), 8000) << "the movie's tone reached the card";
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    removeTree(dir);
    removeTree(temp);
}

}  // namespace
