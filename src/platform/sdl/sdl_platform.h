// The window backend: an SDL window whose picture is the engine's screen, scaled with its aspect ratio
// kept (centred on black) when the window is resized or full screen, with the menu bar and the settings
// dialogs drawn in the window with Dear ImGui. The wall clock is the machine's, or, with a starting
// date, that date advanced in real time; the random seed comes from the tick count unless given.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio_clock.h"
#include "platform/platform.h"
#include "platform/sdl/debug_window.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct _SDL_GameController;
struct SDL_Cursor;
union SDL_Event;

class SdlPlatform : public Platform {
public:
    explicit SdlPlatform(const WorldStart& world = {});
    ~SdlPlatform() override;
    bool open(std::string& why);

    bool pollEvent(Event& ev) override;
    uint32_t nowMs() override;
    void sleepMs(uint32_t ms) override;
    void idleMs(uint32_t ms) override;
    void awaitPlayer(AwaitKind) override {}
    LocalTime localTime() override;
    uint32_t randomSeed() const override { return seed_; }

    void setScreenSize(int w, int h) override;
    void present(const Surface& s, const Rect& dirty) override;
    void showWindow() override;
    void setTitle(const std::string& sjis) override;
    void setFullscreen(bool on) override;
    bool isFullscreen() const override { return fullscreen_; }
    void windowSize(int& w, int& h) const override;
    bool keyHeld(int key) const override;
    void pointer(int& x, int& y) const override { x = px_; y = py_; }

    BoxAnswer messageBox(const std::string& caption, const std::string& text, BoxButtons buttons, BoxIcon icon) override;
    bool inputDialog(const std::string& caption, const std::string& prompt, std::string& text) override;
    bool promptDialog(const PromptSpec& spec, std::string& text) override;
    FieldEnd textField(const TextFieldSpec& spec, std::string& text) override;
    void showFatalError(const std::string& caption, const std::string& text) override;

    void setMenuBar(const std::vector<MenuEntry>& bar, bool shown) override;
    void setSmoothScaling(bool smooth) override;
    bool sliderDialog(const std::string& caption, std::vector<Slider>& sliders,
                      const std::function<void(const std::vector<Slider>&)>& changed) override;
    bool choiceDialog(const std::string& caption, const std::vector<std::string>& items, int& selected) override;
    bool slotDialog(const std::string& caption, const std::string& okText, const std::vector<std::string>& items,
                    int& selected) override;
    void dropPendingClicks() override;
    void warpPointer(int x, int y) override;
    void minimizeWindow() override;
    bool readGamepad(GamepadState& state) override;
    void setCursor(const CursorImage* image) override;
    // Opens the sound card on first use (44.1 kHz 16-bit stereo, 1024-frame buffers); without one
    // the game plays silently.
    void startAudio(AudioSource* source) override;
    bool audioPlayedFrames(uint64_t& frames) override;
    // The audio device is open (for tests).
    bool audioOpen() const { return audioDevice_ != 0; }
    void showDebugWindow(bool open) override;
    void setDebugText(const std::string& sjis) override;
    bool debugStepTicked() override;

    enum class DialogKey { None, Accept, Cancel };

    // For tests that drive the window with synthetic events.
    SDL_Window* sdlWindow() const { return window_; }
    // The height of the menu bar in a window of that width (its entries wrap into rows).
    int menuBarHeight(int windowWidth) const;
    bool menuOpen() const { return popupOpen_; }
    const SdlDebugWindow* debugWindow() const { return debug_.get(); }
    bool smoothScaling() const { return smooth_; }
    // Where a menu item (by id) or a top-level entry (by -1 - position) was drawn, in window pixels.
    bool itemRect(int key, float& x0, float& y0, float& x1, float& y1) const;

private:
    static void audioCallback(void* self, uint8_t* stream, int bytes);
    uint32_t audioDevice_ = 0;
    AudioSource* audio_ = nullptr;  // guarded by the device's lock
    std::mutex clockLock_;          // guards soundCard_, which the audio thread moves on
    std::unique_ptr<AudioClock> soundCard_;  // where the card is in the frames pulled from audio_

    struct MenuItemUtf8 {
        std::string label;  // UTF-8, made unique for the GUI
        int id = 0;
        bool checked = false;
        bool submenu = false;
        std::vector<MenuItemUtf8> items;
    };
    struct ItemRect {
        float x0, y0, x1, y1;
    };

    void makeTexture();
    bool barShownInWindow() const { return menuShown_ && !fullscreen_; }
    void resizeForScreen();
    // The rectangle of the window the picture fills (letterboxed).
    void pictureRect(int& x, int& y, int& w, int& h) const;
    void toScreen(int wx, int wy, int& x, int& y) const;
    bool translate(const SDL_Event& se, Event& ev);
    void trackMouse(const SDL_Event& se);
    // One frame: the picture, then the menu bar and any dialog over it.
    void frame(const std::function<void()>& dialog = {});
    // Whether the renderer is OpenGL emulated by the processor.
    bool emulatedGl() const;
    // Whether a change of the picture can be shown by itself, without a whole frame.
    bool canPresentPart() const;
    // Shows the screen's rectangle r alone: drawn into the window's memory and sent to the window system.
    void presentPart(const Rect& r);
    std::vector<std::vector<size_t>> menuRows(int width) const;
    void drawMenuBar(int width);
    void drawMenuItem(const MenuItemUtf8& m, int key);
    BoxAnswer systemMessageBox(const std::string& caption, const std::string& text, BoxButtons buttons, BoxIcon icon);
    // Runs a modal dialog until `draw` returns false; `key` tells it that Enter or Escape was pressed.
    void modal(const std::function<bool(DialogKey key)>& draw);
    // Hands the event to the debug window when it belongs there.
    bool forDebugWindow(const SDL_Event& se);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    _SDL_GameController* controller_ = nullptr;
    SDL_Cursor* cursor_ = nullptr;  // the custom cursor in use, if any
    std::unique_ptr<SdlDebugWindow> debug_;  // the author's debug window while it is open
    bool imgui_ = false;
    int width_ = 640, height_ = 480;
    int px_ = 0, py_ = 0;
    bool fullscreen_ = false;
    bool smooth_ = true;
    bool software_ = false;     // SDL's own renderer, drawing into the window's memory
    bool frameShown_ = false;   // a whole frame was drawn since the window last changed size

    std::vector<MenuItemUtf8> menu_;
    bool menuShown_ = false;
    int rowHeight_ = 0;   // one row of the menu bar
    int menuHeight_ = 0;  // the whole bar at the screen's width
    bool popupOpen_ = false;
    bool hoverBar_ = false;
    std::deque<int> chosen_;  // menu ids picked in the GUI, handed out as Menu events
    std::map<int, ItemRect> itemRects_;
    float guiMouseX_ = -1, guiMouseY_ = -1;
    bool guiDown_[3] = {}, guiPressed_[3] = {};
    bool menuHasButton_[3] = {};  // the press of this button went to the menu
    uint32_t lastFrame_ = 0;

    std::optional<LocalTime> startDate_;  // the wall clock's reading at startedAt_, when set
    std::chrono::steady_clock::time_point startedAt_;
    uint32_t seed_ = 0;
};

// The window backend; null (and why) when no window can be opened.
std::unique_ptr<Platform> makeSdlPlatform(std::string& why, const WorldStart& world = {});
