// The window backend: an SDL window whose drawing area is the engine's screen, scaled with its
// aspect ratio kept (letterboxed) when the window is resized or full screen.
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <cstdio>

#include <vector>

#include "graphics/surface.h"
#include "platform/platform.h"
#include "platform/sjis.h"

namespace {

int keyFromSdl(SDL_Keycode k) {
    switch (k) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return KeyReturn;
    case SDLK_ESCAPE: return KeyEscape;
    case SDLK_SPACE: return KeySpace;
    case SDLK_TAB: return KeyTab;
    case SDLK_UP: return KeyUp;
    case SDLK_DOWN: return KeyDown;
    case SDLK_LEFT: return KeyLeft;
    case SDLK_RIGHT: return KeyRight;
    case SDLK_PAGEUP: return KeyPageUp;
    case SDLK_PAGEDOWN: return KeyPageDown;
    case SDLK_INSERT: return KeyInsert;
    case SDLK_DELETE: return KeyDelete;
    case SDLK_HOME: return KeyHome;
    case SDLK_END: return KeyEnd;
    case SDLK_LCTRL: case SDLK_RCTRL: return KeyControl;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return KeyShift;
    case SDLK_LALT: case SDLK_RALT: return KeyAlt;
    default: break;
    }
    if (k >= SDLK_F1 && k <= SDLK_F12) return KeyF1 + (k - SDLK_F1);
    if ((k >= 'a' && k <= 'z') || (k >= '0' && k <= '9')) return static_cast<int>(k);
    return KeyNone;
}

class SdlPlatform : public Platform {
public:
    bool open(std::string& why) {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_GAMECONTROLLER) != 0) {
            why = SDL_GetError();
            return false;
        }
        window_ = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width_, height_,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
        if (!window_) {
            why = SDL_GetError();
            return false;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) {
            why = SDL_GetError();
            return false;
        }
        makeTexture();
        return true;
    }

    ~SdlPlatform() override {
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    bool pollEvent(Event& ev) override {
        SDL_Event se;
        while (SDL_PollEvent(&se)) {
            if (translate(se, ev)) return true;
        }
        return false;
    }

    uint32_t nowMs() override { return SDL_GetTicks(); }
    void sleepMs(uint32_t ms) override { SDL_Delay(ms); }
    void awaitPlayer(AwaitKind) override {}

    void setScreenSize(int w, int h) override {
        if (w == width_ && h == height_) return;
        width_ = w;
        height_ = h;
        SDL_SetWindowSize(window_, w, h);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        makeTexture();
    }

    void present(const Surface& s, const Rect& dirty) override {
        if (s.width != width_ || s.height != height_ || s.bitsPerPixel != 24) return;
        Rect r = dirty;
        if (r.left < 0) r.left = 0;
        if (r.top < 0) r.top = 0;
        if (r.right >= width_) r.right = width_ - 1;
        if (r.bottom >= height_) r.bottom = height_ - 1;
        if (!r.empty()) {
            // The texture is BGR24 top-down; the surface rows are bottom-up.
            int w = r.right - r.left + 1;
            for (int y = r.top; y <= r.bottom; ++y) {
                SDL_Rect line{r.left, y, w, 1};
                SDL_UpdateTexture(texture_, &line, s.row(y) + r.left * 3, w * 3);
            }
        }
        redraw();
    }

    void showWindow() override {
        SDL_ShowWindow(window_);
        redraw();
    }
    void setTitle(const std::string& sjis) override { SDL_SetWindowTitle(window_, sjisToUtf8(sjis).c_str()); }
    void setFullscreen(bool on) override {
        if (on == fullscreen_) return;
        if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
        redraw();
    }
    bool isFullscreen() const override { return fullscreen_; }
    void windowSize(int& w, int& h) const override { SDL_GetWindowSize(window_, &w, &h); }
    bool keyHeld(int key) const override {
        SDL_Keymod m = SDL_GetModState();
        const Uint8* st = SDL_GetKeyboardState(nullptr);
        switch (key) {
        case KeyControl: return (m & KMOD_CTRL) != 0;
        case KeyAlt: return (m & KMOD_ALT) != 0;
        case KeyShift: return (m & KMOD_SHIFT) != 0;
        case KeyReturn: return st[SDL_SCANCODE_RETURN] != 0;
        default: return false;
        }
    }
    void pointer(int& x, int& y) const override {
        x = px_;
        y = py_;
    }

    BoxAnswer messageBox(const std::string& caption, const std::string& text, BoxButtons buttons,
                         BoxIcon icon) override {
        std::string c = sjisToUtf8(caption), t = sjisToUtf8(text);
        std::vector<SDL_MessageBoxButtonData> b;
        auto add = [&](int id, const char* label, bool def) {
            b.push_back({def ? Uint32(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT) : Uint32(0), id, label});
        };
        switch (buttons) {
        case BoxButtons::Ok: add(int(BoxAnswer::Ok), "OK", true); break;
        case BoxButtons::OkCancel: add(int(BoxAnswer::Ok), "OK", true); add(int(BoxAnswer::Cancel), "キャンセル", false); break;
        case BoxButtons::YesNo: add(int(BoxAnswer::Yes), "はい", true); add(int(BoxAnswer::No), "いいえ", false); break;
        case BoxButtons::RetryCancel: add(int(BoxAnswer::Retry), "再試行", true); add(int(BoxAnswer::Cancel), "キャンセル", false); break;
        }
        Uint32 flags = icon == BoxIcon::Error ? SDL_MESSAGEBOX_ERROR
                       : icon == BoxIcon::Warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
        SDL_MessageBoxData data{flags, window_, c.c_str(), t.c_str(), static_cast<int>(b.size()), b.data(), nullptr};
        int hit = b.front().buttonid;
        if (SDL_ShowMessageBox(&data, &hit) != 0) SDL_Log("%s: %s", c.c_str(), t.c_str());
        if (hit < 0) hit = buttons == BoxButtons::Ok ? int(BoxAnswer::Ok) : int(BoxAnswer::Cancel);
        return static_cast<BoxAnswer>(hit);
    }

    bool inputDialog(const std::string&, const std::string&, std::string&) override { return false; }

    void showFatalError(const std::string& caption, const std::string& text) override {
        std::fprintf(stderr, "%s: %s\n", sjisToUtf8(caption).c_str(), sjisToUtf8(text).c_str());
        messageBox(caption, text, BoxButtons::Ok, BoxIcon::Error);
    }

private:
    void makeTexture() {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING, width_, height_);
        SDL_RenderSetLogicalSize(renderer_, width_, height_);
    }

    void redraw() {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    // Window coordinates to screen pixels, through the letterboxed scaling.
    void toScreen(int wx, int wy, int& x, int& y) {
        float lx = 0, ly = 0;
        SDL_RenderWindowToLogical(renderer_, wx, wy, &lx, &ly);
        x = static_cast<int>(lx);
        y = static_cast<int>(ly);
    }

    bool translate(const SDL_Event& se, Event& ev) {
        ev = Event{};
        switch (se.type) {
        case SDL_QUIT:
            ev.type = EventType::Quit;
            return true;
        case SDL_WINDOWEVENT:
            if (se.window.event == SDL_WINDOWEVENT_EXPOSED || se.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) redraw();
            return false;
        case SDL_MOUSEMOTION:
            toScreen(se.motion.x, se.motion.y, px_, py_);
            ev.type = EventType::MouseMove;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            toScreen(se.button.x, se.button.y, px_, py_);
            ev.type = se.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp;
            ev.button = se.button.button == SDL_BUTTON_RIGHT ? MouseButton::Right
                        : se.button.button == SDL_BUTTON_MIDDLE ? MouseButton::Middle : MouseButton::Left;
            break;
        case SDL_MOUSEWHEEL:
            ev.type = EventType::Wheel;
            ev.wheel = se.wheel.y;
            break;
        case SDL_KEYDOWN:
            if (se.key.keysym.sym == SDLK_RETURN && (se.key.keysym.mod & KMOD_ALT)) {
                setFullscreen(!fullscreen_);
                return false;
            }
            ev.type = EventType::KeyDown;
            ev.key = keyFromSdl(se.key.keysym.sym);
            return ev.key != KeyNone;
        case SDL_KEYUP:
            ev.type = EventType::KeyUp;
            ev.key = keyFromSdl(se.key.keysym.sym);
            return ev.key != KeyNone;
        case SDL_TEXTINPUT: {
            std::string s = utf8ToSjis(se.text.text);
            if (s.empty()) return false;
            ev.type = EventType::Char;
            ev.ch = static_cast<unsigned char>(s[0]);
            if (s.size() > 1) ev.ch = (ev.ch << 8) | static_cast<unsigned char>(s[1]);
            return true;
        }
        default:
            return false;
        }
        ev.x = px_;
        ev.y = py_;
        return true;
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int width_ = 640, height_ = 480;
    int px_ = 0, py_ = 0;
    bool fullscreen_ = false;
};

}  // namespace

std::unique_ptr<Platform> makeSdlPlatform(std::string& why) {
    auto p = std::make_unique<SdlPlatform>();
    if (!p->open(why)) return nullptr;
    return p;
}
