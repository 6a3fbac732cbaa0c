// The author's debug window: a second SDL window below the main one, drawn with its own Dear ImGui
// context: the window text in a read-only multi-line field and the "ステップ実行" check box.
#pragma once
#include <cstdint>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct ImGuiContext;
union SDL_Event;

class SdlDebugWindow {
public:
    SdlDebugWindow() = default;
    SdlDebugWindow(const SdlDebugWindow&) = delete;
    SdlDebugWindow& operator=(const SdlDebugWindow&) = delete;
    ~SdlDebugWindow();

    // Opens it with its left edge at the main window's and its top 40 pixels below the picture.
    bool open(SDL_Window* main, int screenHeight);
    // Takes the event when it belongs to this window (its close box sets closeRequested).
    bool take(const SDL_Event& se);
    void setText(const std::string& utf8);
    // Draws the window when its text or its mouse changed, at most 60 times a second.
    void drawIfDue();
    bool stepTicked() const { return step_; }
    bool closeRequested() const { return closeRequested_; }
    // For tests: the window, and where the check box was last drawn (window pixels).
    SDL_Window* sdlWindow() const { return window_; }
    void stepBoxRect(float& x0, float& y0, float& x1, float& y1) const {
        x0 = box_[0]; y0 = box_[1]; x1 = box_[2]; y1 = box_[3];
    }

private:
    void draw();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    ImGuiContext* gui_ = nullptr;
    uint32_t id_ = 0;
    std::string text_;
    bool step_ = false;
    bool closeRequested_ = false;
    bool dirty_ = true;
    uint32_t lastFrame_ = 0;
    float mouseX_ = -1, mouseY_ = -1, wheel_ = 0;
    bool down_[3] = {}, pressed_[3] = {};
    float box_[4] = {};
};
