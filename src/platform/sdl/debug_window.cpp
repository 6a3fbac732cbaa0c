/*
 * Runs the debug window as a separate SDL window and renderer with a Dear ImGui context of its
 * own, made current only while it is set up, drawn or shut down, so the main window's context
 * stays current otherwise. The main platform passes each SDL event to take, which keeps only
 * events carrying this window's id and records their mouse state. setText marks the window dirty,
 * and drawIfDue redraws a dirty window at most every 16 ms, while button events are drawn at once.
 * draw rebuilds the whole frame: the read-only text field above the check box, whose value lives
 * in step_ and whose rectangle goes to box_.
 */
#include "platform/sdl/debug_window.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>

#include "platform/font_list.h"

namespace {

constexpr int windowWidth = 480, windowHeight = 200;

// Makes a context current for a scope and gives the previous one back.
struct ContextScope {
    // Restores the previous context on every way out of the scope, so the main window's GUI is
    // left untouched.
    explicit ContextScope(ImGuiContext* c) : previous(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(c); }
    ~ContextScope() { ImGui::SetCurrentContext(previous); }
    ImGuiContext* previous;
};

// Events without a window id give 0; take keeps an event only when this equals the window's own
// id.
uint32_t windowOf(const SDL_Event& se) {
    switch (se.type) {
    case SDL_WINDOWEVENT: return se.window.windowID;
    case SDL_MOUSEMOTION: return se.motion.windowID;
    case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: return se.button.windowID;
    case SDL_MOUSEWHEEL: return se.wheel.windowID;
    case SDL_KEYDOWN: case SDL_KEYUP: return se.key.windowID;
    case SDL_TEXTINPUT: return se.text.windowID;
    default: return 0;
    }
}

// Maps SDL buttons to Dear ImGui's mouse indices 0–2 and any other to -1, which take ignores.
int guiButton(uint8_t b) {
    return b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_RIGHT ? 1 : b == SDL_BUTTON_MIDDLE ? 2 : -1;
}

}  // namespace

// Shutdown runs with this window's context current, since the renderer backend works on the
// current context; the context goes before the renderer and the window.
SdlDebugWindow::~SdlDebugWindow() {
    if (gui_) {
        ContextScope scope(gui_);
        ImGui_ImplSDLRenderer_Shutdown();
        ImGui::DestroyContext(gui_);
    }
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

bool SdlDebugWindow::open(SDL_Window* main, int screenHeight) {
    int x = 0, y = 0;
    SDL_GetWindowPosition(main, &x, &y);
    // Placed at the main window's left edge and screenHeight + 40 pixels below its top.
    window_ = SDL_CreateWindow("デバッグウィンドウ", x, y + screenHeight + 40, windowWidth, windowHeight,
                               SDL_WINDOW_RESIZABLE);
    if (!window_) return false;
    id_ = SDL_GetWindowID(window_);
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    // Falls back to SDL's software renderer when the default one cannot be made.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return false;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    gui_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(gui_);
    ImGuiIO& io = ImGui::GetIO();
    // No settings file is read or written for this context.
    io.IniFilename = nullptr;
    std::string font = japaneseFontFile("IPAGothic");
    if (font.empty() || !io.Fonts->AddFontFromFileTTF(font.c_str(), 14.0f, nullptr, io.Fonts->GetGlyphRangesJapanese()))
        io.Fonts->AddFontDefault();
    ImGui_ImplSDLRenderer_Init(renderer_);
    // The previous context is made current again before the first draw, which switches to gui_ by
    // itself.
    ImGui::SetCurrentContext(previous);
    draw();
    return true;
}

bool SdlDebugWindow::take(const SDL_Event& se) {
    if (windowOf(se) != id_) return false;
    switch (se.type) {
    case SDL_WINDOWEVENT:
        if (se.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
        if (se.window.event == SDL_WINDOWEVENT_LEAVE) mouseX_ = mouseY_ = -1;
        break;
    case SDL_MOUSEMOTION:
        mouseX_ = static_cast<float>(se.motion.x);
        mouseY_ = static_cast<float>(se.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        mouseX_ = static_cast<float>(se.button.x);
        mouseY_ = static_cast<float>(se.button.y);
        int b = guiButton(se.button.button);
        if (b < 0) break;
        // down_ follows the button; pressed_ latches a press until the next draw, so a press and
        // release between two draws still shows as held for one frame.
        down_[b] = se.type == SDL_MOUSEBUTTONDOWN;
        if (down_[b]) pressed_[b] = true;
        break;
    }
    case SDL_MOUSEWHEEL:
        wheel_ += static_cast<float>(se.wheel.y);
        break;
    default:
        break;
    }
    // Every event of this window, even one ignored above, asks for a redraw.
    dirty_ = true;
    // A press is drawn at once, so that a click shorter than a frame still reaches the check box.
    if (se.type == SDL_MOUSEBUTTONDOWN || se.type == SDL_MOUSEBUTTONUP) draw();
    return true;
}

void SdlDebugWindow::setText(const std::string& utf8) {
    text_ = utf8;
    dirty_ = true;
}

void SdlDebugWindow::drawIfDue() {
    // SDL_GetTicks is unsigned, so the difference stays right across wrap-around.
    if (dirty_ && SDL_GetTicks() - lastFrame_ >= 16) draw();
}

void SdlDebugWindow::draw() {
    ContextScope scope(gui_);
    uint32_t now = SDL_GetTicks();
    ImGuiIO& io = ImGui::GetIO();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
    // Dear ImGui needs a positive frame time; two draws in the same millisecond get 1 ms.
    io.DeltaTime = std::max(static_cast<float>(now - lastFrame_) / 1000.0f, 0.001f);
    lastFrame_ = now;
    io.MousePos = ImVec2(mouseX_, mouseY_);
    io.MouseWheel = wheel_;
    wheel_ = 0;
    for (int i = 0; i < 3; ++i) {
        io.MouseDown[i] = down_[i] || pressed_[i];
        pressed_[i] = false;
    }
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##debug", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    float boxHeight = ImGui::GetFrameHeightWithSpacing();
    // The field shows the text as it is, read-only; the buffer is only read.
    ImGui::InputTextMultiline("##text", text_.data(), text_.size() + 1,
                              ImVec2(-1.0f, ImGui::GetContentRegionAvail().y - boxHeight), ImGuiInputTextFlags_ReadOnly);
    // The check box writes step_ directly; its rectangle is kept in box_ for stepBoxRect.
    ImGui::Checkbox("ステップ実行", &step_);
    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    box_[0] = a.x; box_[1] = a.y; box_[2] = b.x; box_[3] = b.y;
    ImGui::End();
    ImGui::Render();
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    SDL_RenderPresent(renderer_);
    // The mouse may still be moving over the field: keep drawing while anything is held.
    dirty_ = down_[0] || down_[1] || down_[2];
}
