// Sound in the real window: the SDL audio callback pulls the mixer (SDL's disk driver stands in for
// the sound card and writes what it was given), music starts, and the volume dialog changes it.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/engine.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/system_files.h"
#include "shell/shell.h"
#include "sound/sound.h"
#include "window/window.h"

namespace {

// Writes `frames` stereo 16-bit frames at 44.1 kHz, all at `value`, as m.wav in a fresh temporary
// folder; 0.5 gives samples near 16384, the peak checked below.
std::string constantWav(int frames, float value) {
    std::string path = makeTempDir() + "/m.wav";
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<float> buf(static_cast<size_t>(frames) * 2, value);
    sf_writef_float(f, buf.data(), frames);
    sf_close(f);
    return path;
}

// The samples the disk driver wrote from byte `from` on: their peak.
int peakFrom(const std::string& path, size_t from) {
    // The disk driver writes raw samples with no header, and they are read here as little-endian
    // signed 16-bit. `from` is rounded down to a multiple of 4, one stereo frame, so reading
    // starts on a frame boundary (32770 becomes 32768); a trailing odd byte is left out.
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int peak = 0;
    for (size_t i = from & ~size_t{3}; i + 1 < bytes.size(); i += 2) {
        int16_t s = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    return peak;
}

size_t fileSize(const std::string& path) {
    // Opened at the end, so tellg gives the size; 0 when the file cannot be opened.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? static_cast<size_t>(in.tellg()) : 0;
}

class SoundWindow : public ::testing::Test {
protected:
    void SetUp() override {
        out = makeTempDir() + "/card.raw";
        // Set before makeSdlPlatform so SDL opens its disk driver, writing into `out` instead of a
        // sound card.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
        std::string why;
        std::unique_ptr<Platform> p = makeSdlPlatform(why);
        if (!p) GTEST_SKIP() << "no display: " << why;
        // makeSdlPlatform hands back the base type; the fixture keeps it as SdlPlatform for
        // audioOpen, present and sdlWindow.
        platform.reset(static_cast<SdlPlatform*>(p.release()));
        engine = std::make_unique<Engine>(*platform);
        initEngine(*engine);
        std::string music = constantWav(44100, 0.5f);
        dir = music.substr(0, music.rfind('/'));
        engine->files.setRoot(dir);
        engine->tempDir = makeTempDir();
        buildDefaultMenu(engine->window);
        updateMenuBar(*engine);
        platform->showWindow();
    }
    void TearDown() override {
        // The engine is shut down and freed before the platform it was built on; `engine` is null
        // when SetUp skipped. The variables are cleared so later tests do not get the disk driver.
        if (engine) shutdownEngine(*engine);
        engine.reset();
        platform.reset();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }

    // Runs the event loop for `ms` of wall-clock time, draining pumpOnce and presenting every 5
    // ms, while SDL's audio thread keeps pulling the mixer.
    void settle(int ms) {
        uint32_t until = SDL_GetTicks() + static_cast<uint32_t>(ms);
        while (SDL_GetTicks() < until) {
            while (pumpOnce(*engine)) {
            }
            platform->present(engine->screen.displaySurface, {0, 0, -1, -1});
            SDL_Delay(5);
        }
    }

    void pressKey(SDL_Keycode key) {
        for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
            SDL_Event k{};
            k.type = type;
            k.key.windowID = SDL_GetWindowID(platform->sdlWindow());
            k.key.keysym.sym = key;
            k.key.keysym.scancode = SDL_GetScancodeFromKey(key);
            k.common.timestamp = SDL_GetTicks();
            SDL_PushEvent(&k);
        }
    }

    std::string out, dir;
    std::unique_ptr<SdlPlatform> platform;
    std::unique_ptr<Engine> engine;
};

TEST_F(SoundWindow, MusicReachesTheCardAndTheVolumeDialogChangesIt) {
    ASSERT_TRUE(platform->audioOpen());
    playMusic(*engine, "m.wav", true, true);
    settle(400);
    EXPECT_GT(engine->sound.mixer->framesMixed(), 4410u) << "the audio callback pulls the mixer";
    EXPECT_NEAR(peakFrom(out, 0), 16384, 2);

    // The dialog shows the slider where the window's settings hold it; accepting applies it.
    engine->window.musicAttenuation = 100;
    // Queued before the dialog opens, so the dialog's loop reads Return and accepts the slider at
    // 100, the bottom.
    pressKey(SDLK_RETURN);
    menuCommand(*engine, MenuVolume);
    EXPECT_EQ(engine->sound.mixer->musicAttenuation(), 100);
    // 8 × 4096 bytes is 8192 stereo 16-bit frames, about 0.19 s at 44.1 kHz.
    size_t from = fileSize(out) + 8 * 4096;  // past what the driver may still have queued
    settle(600);
    // Without new bytes, peakFrom would see no samples and give 0 whatever was played.
    ASSERT_GT(fileSize(out), from);
    EXPECT_EQ(peakFrom(out, from), 0) << "the music slider at the bottom silences the music";
}

}  // namespace
