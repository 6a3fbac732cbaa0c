// No window: a virtual clock that moves only when the engine sleeps, and player input from a script.
#pragma once
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"

struct ScriptedLine {
    int lineNo = 0;
    int64_t atMs = -1;  // `@MS` prefix: handed over when the clock reaches it
    std::string verb;
    std::vector<std::string> args;
};

class HeadlessPlatform : public Platform {
public:
    // Unless `world` says otherwise the seed is fixed (kDefaultSeed), so runs repeat, and the wall clock
    // starts at the real local date and time.
    explicit HeadlessPlatform(const WorldStart& world = {});
    static constexpr uint32_t kDefaultSeed = 1;  // the seed the C library's generator starts from
    // Reads the scripted input; returns false and an explanation when a line cannot be understood.
    bool loadInput(const std::string& text, std::string& error);
    void setMaxMs(int64_t ms) { maxMs_ = ms; }
    // --audio-out: from virtual time 0 on, every frame of the mixer goes into a 44.1 kHz 16-bit
    // stereo WAV file, so a sound started at t ms begins at frame t * 44.1. Written aside and renamed
    // into place by finishAudio. False when the file cannot be made.
    bool setAudioOut(const std::string& path);
    // Completes the WAV file's header and puts it in place; false when that failed.
    bool finishAudio();
    ~HeadlessPlatform() override;

    std::function<void(const std::string&)> onDump;        // `dump FILE`
    std::function<void(const std::string&)> onScreenshot;  // `screenshot FILE`

    bool pollEvent(Event& ev) override;
    uint32_t nowMs() override { return static_cast<uint32_t>(now_); }
    void sleepMs(uint32_t ms) override;
    void busyTick() override { sleepMs(1); }
    // The virtual clock moves in the 5 ms steps a waiting game has always taken, whenever its next
    // piece of work is due, so scripted runs replay the same.
    void idleMs(uint32_t) override { sleepMs(5); }
    void awaitPlayer(AwaitKind kind) override;
    LocalTime localTime() override { return addSeconds(startDate_, now_ / 1000); }
    uint32_t randomSeed() const override { return seed_; }

    void setScreenSize(int w, int h) override { width_ = w; height_ = h; }
    void present(const Surface&, const Rect&) override {}
    void showWindow() override {}
    void setTitle(const std::string& sjis) override { title_ = sjis; }
    void setFullscreen(bool on) override { fullscreen_ = on; }
    bool isFullscreen() const override { return fullscreen_; }
    void windowSize(int& w, int& h) const override { w = width_; h = height_; }
    bool keyHeld(int key) const override;
    void pointer(int& x, int& y) const override { x = px_; y = py_; }
    BoxAnswer messageBox(const std::string& caption, const std::string& text, BoxButtons buttons, BoxIcon icon) override;
    bool inputDialog(const std::string& caption, const std::string& prompt, std::string& text) override;
    bool promptDialog(const PromptSpec& spec, std::string& text) override;
    bool slotDialog(const std::string& caption, const std::string& okText, const std::vector<std::string>& items,
                    int& selected) override;
    bool scriptedAnswer(BoxAnswer& answer) override;
    void showFatalError(const std::string& caption, const std::string& text) override;
    void setMenuBar(const std::vector<MenuEntry>& bar, bool shown) override { menuBar_ = bar; menuShown_ = shown; }
    void dropPendingClicks() override;
    void warpPointer(int x, int y) override { px_ = x; py_ = y; }
    // No window: the cursor is only recorded.
    void startAudio(AudioSource* source) override { audio_ = source; }
    void setCursor(const CursorImage* image) override {
        customCursor_ = image != nullptr;
        if (image) cursor_ = *image;
    }

    // The debug window: its text is kept for the state dump; `step on|off` lines tick its check box.
    void showDebugWindow(bool open) override { debugOpen_ = open; }
    void setDebugText(const std::string& sjis) override { debugText_ = sjis; }
    bool debugStepTicked() override;

    // What a window would show, for tests.
    const std::vector<MenuEntry>& menuBar() const { return menuBar_; }
    bool menuShown() const { return menuShown_; }
    const std::string& title() const { return title_; }
    bool debugWindowShown() const { return debugOpen_; }
    const std::string& debugText() const { return debugText_; }
    // The custom cursor last set (nothing when the standard arrow is in use).
    const CursorImage* cursor() const { return customCursor_ ? &cursor_ : nullptr; }

private:
    // Runs lines that act at once (keydown, keyup, wait, and timed lines that are due).
    void runImmediateLines();
    bool takeEvent(const ScriptedLine& l, Event& ev);
    void pushPointerEvents(const ScriptedLine& l, bool right);

    // Mixes the frames of virtual time [now_, to) into the audio file.
    void writeAudioUntil(int64_t to);

    AudioSource* audio_ = nullptr;
    std::FILE* audioFile_ = nullptr;
    // The file's buffer: a few large writes instead of one for every 4 KB, which the file system
    // would otherwise have to prepare block by block.
    std::vector<char> audioBuffer_;
    std::string audioPath_, audioTemp_;
    uint64_t audioFrames_ = 0;
    std::deque<ScriptedLine> lines_;
    std::deque<Event> pending_;  // events of one line not yet handed over (press, then release)
    int64_t now_ = 0;
    LocalTime startDate_;  // the wall clock's reading at virtual time 0
    uint32_t seed_ = kDefaultSeed;
    int64_t maxMs_ = 3600000;
    // The limit also holds in real time, so no script outruns it by slow work between waits.
    std::chrono::steady_clock::time_point realStart_ = std::chrono::steady_clock::now();
    void checkRealTime() const;
    int64_t notBefore_ = 0;  // a `wait MS` line holds the next line back until then
    bool awaiting_ = false;
    bool keys_[512] = {};
    int px_ = 0, py_ = 0;
    int width_ = 640, height_ = 480;
    bool fullscreen_ = false;
    std::string title_;
    std::vector<MenuEntry> menuBar_;
    bool menuShown_ = false;
    CursorImage cursor_;
    bool customCursor_ = false;
    bool debugOpen_ = false;
    std::string debugText_;
    bool stepTicked_ = false;
};

int keyFromName(const std::string& name);
