/*
 * Implements Platform on SDL2: the main window shows a streaming BGR24 texture holding the game
 * screen, scaled into the largest centred rectangle of its shape, with a wrapping menu bar, its
 * menus and the dialogs drawn over it by Dear ImGui. pollEvent routes mouse input to the menu when
 * the menu owns it, queues chosen commands in chosen_, and translates the rest into engine events
 * in screen pixels. Each dialog runs its own event loop and redraws through frame with a drawing
 * callback. The audio callback pulls the engine's mixer on SDL's audio thread, sharing the clock
 * under clockLock_. makeSdlPlatform constructs and opens it.
 */
#include "platform/sdl/sdl_platform.h"

#include "platform/signals.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/surface.h"
#include "platform/font_list.h"
#include "core/sjis.h"

namespace {

// Monotonic microseconds, read on both the audio thread and the engine thread so the sound card
// clock compares times from one source.
int64_t steadyMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Enter on either keyboard block gives KeyReturn and both sides of a modifier give one code. SDL's
// F1–F12 codes and the Key values run in the same order, so F3 becomes KeyF1 + 2, that is KeyF3.
// Letters and digits keep their SDL code, which is their lower-case ASCII; every other key gives
// KeyNone, which translate drops.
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

// Dear ImGui's mouse index for an SDL button (left 0, right 1, middle 2), -1 for any other; the
// result indexes guiDown_, guiPressed_ and menuHasButton_.
int guiButton(uint8_t sdlButton) {
    return sdlButton == SDL_BUTTON_LEFT ? 0 : sdlButton == SDL_BUTTON_RIGHT ? 1 : sdlButton == SDL_BUTTON_MIDDLE ? 2 : -1;
}

// The menu's Japanese captions need a Japanese font; IPA Gothic is installed with the engine.
void loadGuiFont() {
    ImGuiIO& io = ImGui::GetIO();
    // No settings file is read or written for the GUI.
    io.IniFilename = nullptr;
    std::string file = japaneseFontFile("IPAGothic");
    // When the font cannot be found or loaded, Dear ImGui's built-in font is used instead.
    if (file.empty() || !io.Fonts->AddFontFromFileTTF(file.c_str(), 14.0f, nullptr, io.Fonts->GetGlyphRangesJapanese()))
        io.Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);  // builds the glyphs, so that texts can be measured
}

// The visible part of a GUI label ("caption##id").
float labelWidth(const std::string& label) {
    // Fonts[0] is the first font loadGuiFont added. Only the part before "##" is measured, as Dear
    // ImGui hides the rest: "Edit##3" measures "Edit"; the huge maximum width keeps it on one
    // line.
    ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    size_t hash = label.find("##");
    std::string visible = label.substr(0, hash);
    return font->CalcTextSizeA(font->FontSize, 1e9f, 0.0f, visible.c_str()).x;
}

}  // namespace

// The seed comes from the world when given, else from tickCountSeed, and stays fixed for the run;
// startedAt_ anchors localTime's clock.
SdlPlatform::SdlPlatform(const WorldStart& world)
    : startDate_(world.date), startedAt_(std::chrono::steady_clock::now()), seed_(world.seed.value_or(tickCountSeed())) {}

// The audio device closes first so its callback stops using this object; the debug window and the
// GUI backends go while the renderer and SDL still exist, and SDL_Quit comes last.
SdlPlatform::~SdlPlatform() {
    if (audioDevice_) SDL_CloseAudioDevice(audioDevice_);
    debug_.reset();  // before SDL is shut down
    if (imgui_) {
        ImGui_ImplSDLRenderer_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    if (controller_) SDL_GameControllerClose(controller_);
    if (cursor_) SDL_FreeCursor(cursor_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

// Runs on SDL's audio thread. A frame is two 16-bit samples, 4 bytes, so a 4096-byte request is
// 1024 frames. Without a source the output is silence; startAudio changes audio_ only under the
// device lock, which keeps it from changing during a pull.
void SdlPlatform::audioCallback(void* self, uint8_t* stream, int bytes) {
    auto* p = static_cast<SdlPlatform*>(self);
    auto* out = reinterpret_cast<int16_t*>(stream);
    int frames = bytes / 4;
    if (!p->audio_) {
        std::memset(stream, 0, static_cast<size_t>(bytes));
        return;
    }
    p->audio_->pull(out, frames);
    std::lock_guard<std::mutex> g(p->clockLock_);
    // The clock learns how many frames were handed over and when; this is under clockLock_ because
    // audioPlayedFrames reads the clock from the engine thread.
    if (p->soundCard_) p->soundCard_->handed(static_cast<uint32_t>(frames), steadyMicroseconds());
}

// False until a device has been opened; otherwise the clock's estimate for the current moment.
bool SdlPlatform::audioPlayedFrames(uint64_t& frames) {
    std::lock_guard<std::mutex> g(clockLock_);
    if (!soundCard_) return false;
    frames = soundCard_->played(steadyMicroseconds());
    return true;
}

// The device opens once, on the first non-null source; later calls only swap the source. The audio
// subsystem is started here, not in open; when it or the device fails, one line goes to standard
// error and the game runs silent.
void SdlPlatform::startAudio(AudioSource* source) {
    if (!audioDevice_ && source) {
        if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            std::fprintf(stderr, "velmora: no sound (%s)\n", SDL_GetError());
            return;
        }
        SDL_AudioSpec want{}, have{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = audioCallback;
        want.userdata = this;
        audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!audioDevice_) {
            std::fprintf(stderr, "velmora: no sound (%s)\n", SDL_GetError());
            return;
        }
        {
            std::lock_guard<std::mutex> g(clockLock_);
            // The clock takes the buffer size and rate the device actually granted, which may
            // differ from those asked for.
            soundCard_ = std::make_unique<AudioClock>(have.samples, static_cast<uint32_t>(have.freq));
        }
        // The device opens paused; unpausing starts the callback.
        SDL_PauseAudioDevice(audioDevice_, 0);
    }
    // A null source with no device yet, or a failed open, leaves nothing to do.
    if (!audioDevice_) return;
    SDL_LockAudioDevice(audioDevice_);
    audio_ = source;
    SDL_UnlockAudioDevice(audioDevice_);
}

// Must succeed before any other call. The window starts hidden until showWindow, and the order
// below matters: emulatedGl inspects the renderer just made, software_ describes the renderer
// finally kept, and the GUI and the texture need that renderer.
bool SdlPlatform::open(std::string& why) {
    // Stop signals are the engine's own (platform/signals.h): SDL must not turn them into a close
    // request, which would ask the player for a confirmation.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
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
    if (renderer_ && emulatedGl()) {
        // OpenGL emulated by the processor (a virtual display, no graphics driver) redraws the whole
        // window for every change. SDL's own renderer draws into the window's memory instead, from
        // which the changed part alone can be shown (presentPart), sent straight to the window system.
        SDL_DestroyRenderer(renderer_);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) {
        why = SDL_GetError();
        return false;
    }
    SDL_RendererInfo info;
    // software_ decides in canPresentPart whether a changed part alone can be shown.
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    loadGuiFont();
    ImGui_ImplSDL2_InitForSDLRenderer(window_);  // keyboard and text for the dialogs' edit fields
    ImGui_ImplSDLRenderer_Init(renderer_);
    imgui_ = true;
    const ImGuiStyle& style = ImGui::GetStyle();
    // One menu row: the font height plus the frame padding above and below, rounded; a 14-pixel
    // font with 3-pixel padding gives 20.
    rowHeight_ = static_cast<int>(ImGui::GetIO().Fonts->Fonts[0]->FontSize + 2 * style.FramePadding.y + 0.5f);
    // Only the first device SDL recognises as a game controller is opened.
    for (int i = 0; i < SDL_NumJoysticks() && !controller_; ++i)
        if (SDL_IsGameController(i)) controller_ = SDL_GameControllerOpen(i);
    makeTexture();
    return true;
}

uint32_t SdlPlatform::nowMs() { return SDL_GetTicks(); }

LocalTime SdlPlatform::localTime() {
    // Without a start date, the system's local time. With one, the date moves on by the whole
    // seconds of steady time since construction, so changes to the system clock do not affect it.
    if (!startDate_) return currentLocalTime();
    auto elapsed = std::chrono::steady_clock::now() - startedAt_;
    return addSeconds(*startDate_, std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
}

void SdlPlatform::sleepMs(uint32_t ms) {
    // An open menu keeps animating while the engine idles.
    if (popupOpen_ && SDL_GetTicks() - lastFrame_ >= 16) frame();
    SDL_Delay(ms);
}

void SdlPlatform::idleMs(uint32_t ms) {
    if (!chosen_.empty()) return;  // a menu command is waiting to be taken
    // An open menu keeps animating while the engine idles.
    if (popupOpen_) {
        if (SDL_GetTicks() - lastFrame_ >= 16) frame();
        // An open menu caps the wait at 16 ms so it is redrawn about 60 times a second.
        ms = std::min<uint32_t>(ms, 16);
    }
    // The debug window redraws here too, as the engine may wait long in this call.
    if (debug_) debug_->drawIfDue();
    // Blocks in the window system until an event comes or the time is up; the event stays queued.
    SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
}

void SdlPlatform::makeTexture() {
    if (texture_) SDL_DestroyTexture(texture_);
    // The texture's byte order B, G, R matches the surface's 24-bit pixels, so rows copy straight
    // in; a new texture needs its scale mode set again.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING, width_, height_);
    SDL_SetTextureScaleMode(texture_, smooth_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

void SdlPlatform::setScreenSize(int w, int h) {
    // An unchanged size returns early, leaving the window where the player put it.
    if (w == width_ && h == height_) return;
    width_ = w;
    height_ = h;
    makeTexture();
    resizeForScreen();
}

// The window's size for the screen: the picture at 1:1 plus the menu bar above it when shown.
void SdlPlatform::resizeForScreen() {
    // Full screen keeps the desktop's size; the window is resized when full screen ends.
    if (fullscreen_) return;
    SDL_SetWindowSize(window_, width_, height_ + (barShownInWindow() ? menuHeight_ : 0));
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

// Depends on width because the top-level entries wrap into rows.
int SdlPlatform::menuBarHeight(int width) const { return static_cast<int>(menuRows(width).size()) * rowHeight_; }

// Fits the screen's shape into the window below the bar. E.g. a 1000×700 window and a 640×480
// screen with no bar: 1000·480 = 480000 exceeds 700·640 = 448000, so the height limits: h = 700, w
// = 700·640/480 = 933, x = 33, y = 0. The 64-bit products cannot overflow, and the height left
// below the bar is at least 1.
void SdlPlatform::pictureRect(int& x, int& y, int& w, int& h) const {
    int ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer_, &ww, &wh);
    int top = barShownInWindow() ? menuBarHeight(ww) : 0;
    int aw = ww, ah = std::max(wh - top, 1);
    // The largest rectangle of the screen's shape that fits, centred.
    if (static_cast<int64_t>(aw) * height_ <= static_cast<int64_t>(ah) * width_) {
        w = aw;
        h = static_cast<int>(static_cast<int64_t>(aw) * height_ / width_);
    } else {
        h = ah;
        w = static_cast<int>(static_cast<int64_t>(ah) * width_ / height_);
    }
    x = (aw - w) / 2;
    y = top + (ah - h) / 2;
}

// Window pixel to screen pixel, clamped so a pointer over the black bars maps to the nearest edge
// pixel. With the rectangle above, window x 33 gives 0 and window x 966 gives 640, clamped to 639.
void SdlPlatform::toScreen(int wx, int wy, int& x, int& y) const {
    int rx, ry, rw, rh;
    pictureRect(rx, ry, rw, rh);
    x = std::clamp(static_cast<int>(static_cast<int64_t>(wx - rx) * width_ / std::max(rw, 1)), 0, width_ - 1);
    y = std::clamp(static_cast<int>(static_cast<int64_t>(wy - ry) * height_ / std::max(rh, 1)), 0, height_ - 1);
}

// Only OpenGL renderers are checked. glGetString is fetched through SDL as a function pointer, and
// its renderer string is searched for the names of known processor-based rasterisers.
bool SdlPlatform::emulatedGl() const {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) != 0 || std::string(info.name).rfind("opengl", 0) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(0x1F01) : nullptr;  // GL_RENDERER
    if (!name) return false;
    std::string renderer(reinterpret_cast<const char*>(name));
    for (const char* emulated : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (renderer.find(emulated) != std::string::npos) return true;
    return false;
}

// Partial updates need the software renderer, whose window surface can be updated by rectangle,
// and a full frame already shown since the last resize.
bool SdlPlatform::canPresentPart() const {
    // The menu bar over the picture (full screen) and open menus are drawn over it by the GUI.
    return software_ && frameShown_ && !popupOpen_ && !(menuShown_ && fullscreen_);
}

// Redraws only the window pixels of a changed screen rectangle. E.g. screen width 640 drawn 933
// wide from x 33: columns 100–199 give 33 + 145 − 1 = 177 to 33 + 291 + 1 = 325. The whole texture
// is copied with clipping to that part, then the flush and the surface update show just the
// clipped rectangle.
void SdlPlatform::presentPart(const Rect& r) {
    int x, y, w, h;
    pictureRect(x, y, w, h);
    // The window pixels the screen's rectangle covers, and one more around it for smooth scaling.
    auto toWindow = [](int v, int size, int scaled) { return static_cast<int>(static_cast<int64_t>(v) * scaled / size); };
    int left = x + toWindow(r.left, width_, w) - 1, right = x + toWindow(r.right + 1, width_, w) + 1;
    int top = y + toWindow(r.top, height_, h) - 1, bottom = y + toWindow(r.bottom + 1, height_, h) + 1;
    SDL_Rect picture{x, y, w, h}, part{left, top, right - left + 1, bottom - top + 1}, clip;
    // Nothing is drawn when the part lies outside the picture.
    if (!SDL_IntersectRect(&picture, &part, &clip)) return;
    SDL_RenderSetClipRect(renderer_, &clip);
    SDL_RenderCopy(renderer_, texture_, nullptr, &picture);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderFlush(renderer_);
    SDL_UpdateWindowSurfaceRects(window_, &clip, 1);
}

// A surface of another size or depth is ignored. The dirty rectangle is clamped to the screen; its
// edges are inclusive, so a width is right − left + 1.
void SdlPlatform::present(const Surface& s, const Rect& dirty) {
    if (s.width != width_ || s.height != height_ || s.bitsPerPixel != 24) return;
    Rect r = dirty;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width_ - 1);
    r.bottom = std::min(r.bottom, height_ - 1);
    if (!r.empty()) {
        // The texture is BGR24 top-down; the surface rows are bottom-up.
        int w = r.right - r.left + 1;
        for (int y = r.top; y <= r.bottom; ++y) {
            SDL_Rect line{r.left, y, w, 1};
            // One update per line, since a single update with a pitch would walk the surface's
            // memory in the wrong direction.
            SDL_UpdateTexture(texture_, &line, s.row(y) + r.left * 3, w * 3);
        }
    }
    // A full frame is drawn whenever partial updates are not possible, even for an empty dirty
    // rectangle.
    if (!canPresentPart()) frame();
    else if (!r.empty()) presentPart(r);
}

void SdlPlatform::setCursor(const CursorImage* image) {
    SDL_Cursor* made = nullptr;
    // An image whose byte count is not width × height × 4 is refused, and the standard arrow is
    // shown instead.
    if (image && image->width > 0 && image->height > 0 &&
        image->rgba.size() == static_cast<size_t>(image->width) * image->height * 4) {
        // The bytes are R, G, B, A in memory whatever the machine's byte order.
        SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image->rgba.data()), image->width,
                                                              image->height, 32, image->width * 4, SDL_PIXELFORMAT_RGBA32);
        if (pic) {
            // The surface only borrows the image's bytes and is freed once the cursor has been
            // made.
            made = SDL_CreateColorCursor(pic, image->hotX, image->hotY);
            SDL_FreeSurface(pic);
        }
    }
    // The new cursor is set before the old one is freed, so the active cursor is never a freed
    // one.
    SDL_SetCursor(made ? made : SDL_GetDefaultCursor());
    if (cursor_) SDL_FreeCursor(cursor_);
    cursor_ = made;
}

void SdlPlatform::showWindow() {
    SDL_ShowWindow(window_);
    // Draws at once so the shown window is not left empty until the next present.
    frame();
}

void SdlPlatform::setTitle(const std::string& sjis) { SDL_SetWindowTitle(window_, sjisToUtf8(sjis).c_str()); }

void SdlPlatform::setFullscreen(bool on) {
    if (on == fullscreen_) return;
    // Desktop full screen keeps the display mode; on failure the recorded state stays unchanged.
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
    fullscreen_ = on;
    if (!on) resizeForScreen();
    frame();
}

void SdlPlatform::windowSize(int& w, int& h) const { SDL_GetWindowSize(window_, &w, &h); }

bool SdlPlatform::keyHeld(int key) const {
    // Modifiers come from the modifier state, so either side counts; Return comes from the key
    // state. Other keys report false.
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

// Captions become UTF-8 with a suffix "##n" counted depth first through the whole tree, so equal
// captions still get distinct GUI ids: File, Open, Save, Help become File##0, Open##1, Save##2,
// Help##3. The window is resized only when the bar's height in the window differs before and
// after.
void SdlPlatform::setMenuBar(const std::vector<MenuEntry>& bar, bool shown) {
    int counter = 0;
    // A std::function lets the lambda call itself for submenus.
    std::function<std::vector<MenuItemUtf8>(const std::vector<MenuEntry>&)> convert =
        [&](const std::vector<MenuEntry>& items) {
            std::vector<MenuItemUtf8> out;
            for (const MenuEntry& m : items) {
                MenuItemUtf8 u;
                u.label = sjisToUtf8(m.caption) + "##" + std::to_string(counter++);
                u.id = m.id;
                u.checked = m.checked;
                u.submenu = m.submenu;
                if (m.submenu) u.items = convert(m.items);
                out.push_back(std::move(u));
            }
            return out;
        };
    int oldHeight = barShownInWindow() ? menuHeight_ : 0;
    menu_ = convert(bar);
    menuShown_ = shown;
    // Measured at the screen width, which is the window's width when not in full screen.
    menuHeight_ = static_cast<int>(menuRows(width_).size()) * rowHeight_;
    if (oldHeight != (barShownInWindow() ? menuHeight_ : 0)) resizeForScreen();
    frame();
}

void SdlPlatform::setSmoothScaling(bool smooth) {
    smooth_ = smooth;
    if (texture_) SDL_SetTextureScaleMode(texture_, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    // Redraws so the new scaling shows at once.
    frame();
}

// The rectangle an entry had when last drawn, in window pixels; false when none was recorded for
// that key.
bool SdlPlatform::itemRect(int key, float& x0, float& y0, float& x1, float& y1) const {
    auto it = itemRects_.find(key);
    if (it == itemRects_.end()) return false;
    x0 = it->second.x0;
    y0 = it->second.y0;
    x1 = it->second.x1;
    y1 = it->second.y1;
    return true;
}

// One entry; `key` names it for itemRect (the id of a command, -1 - position at the top level).
void SdlPlatform::drawMenuItem(const MenuItemUtf8& m, int key) {
    bool open = false;
    // A submenu opens through BeginMenu; a clicked command is queued in chosen_, which pollEvent
    // hands to the engine as a Menu event.
    if (m.submenu) open = ImGui::BeginMenu(m.label.c_str());
    else if (ImGui::MenuItem(m.label.c_str(), nullptr, m.checked)) chosen_.push_back(m.id);
    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    // Rectangles are kept for top-level entries and for commands, not for nested submenu headers.
    if (key < 0 || !m.submenu) itemRects_[key] = {a.x, a.y, b.x, b.y};
    if (open) {
        for (const MenuItemUtf8& item : m.items) drawMenuItem(item, item.id);
        ImGui::EndMenu();
    }
}

// Like a window's menu bar, the top-level entries wrap into as many rows as the width needs.
std::vector<std::vector<size_t>> SdlPlatform::menuRows(int width) const {
    const ImGuiStyle& style = ImGui::GetStyle();
    std::vector<std::vector<size_t>> rows;
    float x = 0;
    for (size_t i = 0; i < menu_.size(); ++i) {
        float w = labelWidth(menu_[i].label) + 2 * style.ItemSpacing.x;
        // Greedy wrap: an entry starts a new row when it would pass the width, but never leaves a
        // row empty, so an entry wider than the window gets a row alone. E.g. width 300, row start
        // 4, entries 120 wide with their spacing: 124, 244, then 364 > 300 starts row two.
        if (rows.empty() || (x + w > static_cast<float>(width) && !rows.back().empty())) {
            rows.emplace_back();
            x = style.FramePadding.x;
        }
        rows.back().push_back(i);
        x += w;
    }
    return rows;
}

void SdlPlatform::drawMenuBar(int width) {
    std::vector<std::vector<size_t>> rows = menuRows(width);
    for (size_t r = 0; r < rows.size(); ++r) {
        // Each row is its own borderless GUI window one row high, stacked from the top and named
        // by its row number so each keeps separate state.
        ImGui::SetNextWindowPos(ImVec2(0, static_cast<float>(r) * static_cast<float>(rowHeight_)));
        ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(rowHeight_)));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(0, 0));
        std::string name = "##menubar" + std::to_string(r);
        ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_MenuBar |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
        if (ImGui::Begin(name.c_str(), nullptr, flags) && ImGui::BeginMenuBar()) {
            for (size_t i : rows[r]) drawMenuItem(menu_[i], -1 - static_cast<int>(i));
            ImGui::EndMenuBar();
        }
        // End runs whether or not Begin succeeded, as Dear ImGui requires; the four style values
        // pushed above are popped after it.
        ImGui::End();
        ImGui::PopStyleVar(4);
    }
}

void SdlPlatform::frame(const std::function<void()>& dialog) {
    // Draws the whole window: the GUI frame is built first (bar, then any dialog), the picture is
    // copied into its rectangle, and the GUI is drawn over it.
    uint32_t now = SDL_GetTicks();
    ImGuiIO& io = ImGui::GetIO();
    int ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer_, &ww, &wh);
    io.DisplaySize = ImVec2(static_cast<float>(ww), static_cast<float>(wh));
    // Kept positive, as Dear ImGui needs, when two frames fall in the same millisecond.
    io.DeltaTime = std::max(static_cast<float>(now - lastFrame_) / 1000.0f, 0.001f);
    lastFrame_ = now;
    io.MousePos = ImVec2(guiMouseX_, guiMouseY_);
    // A press shorter than a frame still counts as held for one frame.
    for (int i = 0; i < 3; ++i) {
        io.MouseDown[i] = guiDown_[i] || guiPressed_[i];
        guiPressed_[i] = false;
    }
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui::NewFrame();
    if (menuShown_) drawMenuBar(ww);
    if (dialog) dialog();
    // Read after the dialog has run, so a dialog's own popup counts; sleepMs, idleMs,
    // canPresentPart and pollEvent all use it.
    popupOpen_ = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
    ImGui::Render();

    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    int x, y, w, h;
    pictureRect(x, y, w, h);
    SDL_Rect dst{x, y, w, h};
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    SDL_RenderPresent(renderer_);
    // From now on presentPart may update parts, until a resize clears this.
    frameShown_ = true;
}

void SdlPlatform::trackMouse(const SDL_Event& se) {
    // Keeps the GUI's mouse state for frame; leaving the window moves the pointer to -1, -1, so
    // nothing stays highlighted.
    switch (se.type) {
    case SDL_MOUSEMOTION:
        guiMouseX_ = static_cast<float>(se.motion.x);
        guiMouseY_ = static_cast<float>(se.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        guiMouseX_ = static_cast<float>(se.button.x);
        guiMouseY_ = static_cast<float>(se.button.y);
        int b = guiButton(se.button.button);
        if (b < 0) break;
        guiDown_[b] = se.type == SDL_MOUSEBUTTONDOWN;
        if (guiDown_[b]) guiPressed_[b] = true;
        break;
    }
    case SDL_WINDOWEVENT:
        if (se.window.event == SDL_WINDOWEVENT_LEAVE) guiMouseX_ = guiMouseY_ = -1;
        break;
    default:
        break;
    }
}

bool SdlPlatform::pollEvent(Event& ev) {
    // Menu commands already chosen come first, one per call. A close request of the debug window
    // is then reported on every call until showDebugWindow(false) drops the window.
    if (!chosen_.empty()) {
        ev = Event{};
        ev.type = EventType::Menu;
        ev.menuId = chosen_.front();
        chosen_.pop_front();
        return true;
    }
    if (debug_ && debug_->closeRequested()) {
        ev = Event{};
        ev.type = EventType::DebugClosed;
        return true;
    }
    SDL_Event se;
    while (SDL_PollEvent(&se)) {
        if (forDebugWindow(se)) {
            // The close box was just pressed: the recursive call reports it.
            if (debug_->closeRequested()) return pollEvent(ev);
            continue;
        }
        trackMouse(se);
        bool button = se.type == SDL_MOUSEBUTTONDOWN || se.type == SDL_MOUSEBUTTONUP;
        bool mouse = button || se.type == SDL_MOUSEMOTION || se.type == SDL_MOUSEWHEEL;
        // Like a window's menu bar, the bar and its open menus keep the mouse to themselves.
        int ww = 0, wh = 0;
        SDL_GetRendererOutputSize(renderer_, &ww, &wh);
        // guiMouseY_ was set from this event by trackMouse, so the test uses the event's own
        // position; with a popup open, every mouse event is the menu's.
        bool forMenu = mouse && menuShown_ && (popupOpen_ || guiMouseY_ < static_cast<float>(menuBarHeight(ww)));
        // A release belongs to whoever had the press (a click that closes a menu stays the menu's).
        int b = button ? guiButton(se.button.button) : -1;
        // menuHasButton_ records per button whether the menu took the press; the matching release
        // goes the same way.
        if (b >= 0 && se.type == SDL_MOUSEBUTTONDOWN) menuHasButton_[b] = forMenu;
        if (b >= 0 && se.type == SDL_MOUSEBUTTONUP) {
            forMenu = menuHasButton_[b];
            menuHasButton_[b] = false;
        }
        // Movement over the bar, or just off it, redraws at most every 16 ms so the hover
        // highlight follows the pointer.
        if (se.type == SDL_MOUSEMOTION && (forMenu || hoverBar_) && SDL_GetTicks() - lastFrame_ >= 16) frame();
        if (mouse) hoverBar_ = forMenu;
        if (button && menuShown_) {
            // The GUI must see the click in a frame; a command it chose is returned before this
            // event.
            frame();
            if (!chosen_.empty()) return pollEvent(ev);
        }
        // The menu's events never reach the engine.
        if (forMenu) continue;
        if (translate(se, ev)) return true;
    }
    return false;
}

bool SdlPlatform::translate(const SDL_Event& se, Event& ev) {
    // Fills ev from one SDL event; false when the engine has no use for it. Mouse events store
    // their mapped position in px_, py_, which every event leaving the switch by break carries, so
    // a wheel event reports the last known position.
    ev = Event{};
    switch (se.type) {
    case SDL_QUIT:
        ev.type = EventType::Quit;
        return true;
    case SDL_WINDOWEVENT:
        // With a second window open, closing the main one is no longer the end of the application
        // for SDL: its close box asks to quit here.
        if (se.window.event == SDL_WINDOWEVENT_CLOSE && debug_) {
            ev.type = EventType::Quit;
            return true;
        }
        // Exposure and size changes redraw; RESIZED clears frameShown_, so partial updates wait
        // until the next full frame.
        if (se.window.event == SDL_WINDOWEVENT_EXPOSED || se.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) frame();
        else if (se.window.event == SDL_WINDOWEVENT_RESIZED) frameShown_ = false;
        return false;
    case SDL_CONTROLLERDEVICEADDED:
        // A controller plugged in later is opened only when none is open yet.
        if (!controller_) controller_ = SDL_GameControllerOpen(se.cdevice.which);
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
            ev.type = EventType::Menu;  // the accelerator Alt+Enter
            ev.menuId = 40029;
            return true;
        }
        ev.type = EventType::KeyDown;
        ev.key = keyFromSdl(se.key.keysym.sym);
        // Keys without a Key code are not reported.
        return ev.key != KeyNone;
    case SDL_KEYUP:
        ev.type = EventType::KeyUp;
        ev.key = keyFromSdl(se.key.keysym.sym);
        return ev.key != KeyNone;
    case SDL_TEXTINPUT: {
        // Only the first character is taken: one Shift-JIS byte as is, or two bytes b1, b2 as
        // b1·256 + b2. Text that does not convert is dropped.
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

void SdlPlatform::dropPendingClicks() {
    // Pumping first moves what the window system already holds into SDL's queue, so it is flushed
    // too. Presses stay queued; only releases and typed text go.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEBUTTONUP);
    SDL_FlushEvent(SDL_TEXTINPUT);
}

// Moves to the centre of the screen pixel's area in the window: (2x + 1)·rw / (2·width). E.g.
// width 640 drawn 933 wide from 33, x 320: 641·933/1280 = 467, window x 500. px_, py_ take the new
// position for the next events.
void SdlPlatform::warpPointer(int x, int y) {
    int rx, ry, rw, rh;
    pictureRect(rx, ry, rw, rh);
    SDL_WarpMouseInWindow(window_, rx + (2 * x + 1) * rw / (2 * width_), ry + (2 * y + 1) * rh / (2 * height_));
    px_ = x;
    py_ = y;
}

void SdlPlatform::minimizeWindow() { SDL_MinimizeWindow(window_); }

bool SdlPlatform::readGamepad(GamepadState& state) {
    // Axes scale from SDL's −32768..32767 to −100..100, e.g. 16384 gives 50, and are clamped to
    // that range; the eight buttons read 128 when held and 0 otherwise, in the order listed. False
    // when no controller is attached.
    if (!controller_ || !SDL_GameControllerGetAttached(controller_)) return false;
    auto axis = [&](SDL_GameControllerAxis a) {
        int v = SDL_GameControllerGetAxis(controller_, a);
        return std::clamp(v * 100 / 32767, -100, 100);
    };
    state.x = axis(SDL_CONTROLLER_AXIS_LEFTX);
    state.y = axis(SDL_CONTROLLER_AXIS_LEFTY);
    static const SDL_GameControllerButton buttons[8] = {
        SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X,
        SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
        SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_START};
    for (int i = 0; i < 8; ++i) state.buttons[i] = SDL_GameControllerGetButton(controller_, buttons[i]) ? 128 : 0;
    return true;
}

// True when the debug window took the event; it then goes nowhere else.
bool SdlPlatform::forDebugWindow(const SDL_Event& se) { return debug_ && debug_->take(se); }

void SdlPlatform::showDebugWindow(bool open) {
    // Closing destroys the window, and opening an open one does nothing. The window is placed
    // using the main window's height, bar included; a failure is logged and leaves no window.
    if (!open) {
        debug_.reset();
        return;
    }
    if (debug_) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    debug_ = std::make_unique<SdlDebugWindow>();
    if (!debug_->open(window_, h)) {
        SDL_Log("the debug window cannot be opened: %s", SDL_GetError());
        debug_.reset();
    }
}

void SdlPlatform::setDebugText(const std::string& sjis) {
    if (debug_) debug_->setText(sjisToUtf8(sjis));
}

// Looked at after every command: the window shows the latest text meanwhile.
bool SdlPlatform::debugStepTicked() {
    if (!debug_) return false;
    // The redraw here keeps the text current while commands run without waiting.
    debug_->drawIfDue();
    return debug_->stepTicked();
}

// Runs a dialog until draw returns false. Each round reads the waiting events, stopping at the
// first Enter or Escape so that key reaches this round, passes keys and text to the GUI backend
// (the mouse goes through trackMouse), then draws a frame with draw given the key. A final frame
// removes the dialog.
void SdlPlatform::modal(const std::function<bool(DialogKey key)>& draw) {
    bool running = true, cancel = false;
    while (running) {
        SDL_Event se;
        bool accept = false;
        while (!cancel && !accept && SDL_PollEvent(&se)) {
            if (forDebugWindow(se)) continue;
            trackMouse(se);
            if (se.type == SDL_KEYDOWN || se.type == SDL_KEYUP || se.type == SDL_TEXTINPUT) ImGui_ImplSDL2_ProcessEvent(&se);
            // Enter accepts, Escape cancels; the close box cancels too and is then handled by the engine.
            bool down = se.type == SDL_KEYDOWN && !se.key.repeat;
            if (down && (se.key.keysym.sym == SDLK_RETURN || se.key.keysym.sym == SDLK_KP_ENTER)) accept = true;
            if (down && se.key.keysym.sym == SDLK_ESCAPE) cancel = true;
            if (se.type == SDL_QUIT) {
                // The quit request is put back for the engine to handle after the dialog, which it
                // cancels.
                SDL_PushEvent(&se);
                cancel = true;
            }
            // A stop signal cancels the dialog as well.
            if (stopSignal()) cancel = true;
        }
        DialogKey key = cancel ? DialogKey::Cancel : accept ? DialogKey::Accept : DialogKey::None;
        frame([&] { running = draw(key); });
        if (debug_) debug_->drawIfDue();
        SDL_Delay(10);
    }
    frame();
}

namespace {

// Draws OK / キャンセル; returns 1 OK (or Enter), 0 Cancel (or Escape), -1 still open.
int dialogResult(SdlPlatform::DialogKey key) {
    bool ok = ImGui::Button("OK", ImVec2(90, 0));
    ImGui::SameLine();
    bool cancel = ImGui::Button("キャンセル", ImVec2(90, 0));
    // A button click and the dialog key count alike; OK wins when both happen in one round.
    if (ok || key == SdlPlatform::DialogKey::Accept) return 1;
    if (cancel || key == SdlPlatform::DialogKey::Cancel) return 0;
    return -1;
}

// Opens the dialog's popup the first time round, centred on the window; false while it is not shown.
bool beginCentredModal(const std::string& title, bool& opened) {
    // OpenPopup is called once; later rounds keep the popup centred and report whether it is still
    // open. Once it has closed, BeginPopupModal returns false, the dialog's draw returns false
    // too, and modal ends.
    if (!opened) ImGui::OpenPopup(title.c_str());
    opened = true;
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    return ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize);
}

std::vector<std::string> utf8Lines(const std::vector<std::string>& sjis) {
    std::vector<std::string> lines;
    for (const std::string& s : sjis) lines.push_back(sjisToUtf8(s));
    return lines;
}

}  // namespace

// Sliders change in place while the dialog runs, with changed called after each move; anything but
// OK restores the values taken at the start and calls changed once more so listeners see them
// again. Several sliders stand side by side vertically; a single slider lies flat.
bool SdlPlatform::sliderDialog(const std::string& caption, std::vector<Slider>& sliders,
                               const std::function<void(const std::vector<Slider>&)>& changed) {
    std::string title = sjisToUtf8(caption) + "##dialog";
    std::vector<std::string> labels;
    for (const Slider& s : sliders) labels.push_back(sjisToUtf8(s.label));
    std::vector<Slider> original = sliders;
    int result = -1;
    bool opened = false;
    modal([&](DialogKey key) {
        if (!beginCentredModal(title, opened)) return false;
        bool moved = false;
        bool vertical = sliders.size() > 1;
        for (size_t i = 0; i < sliders.size(); ++i) {
            Slider& s = sliders[i];
            // An id per index keeps sliders with the same label apart.
            ImGui::PushID(static_cast<int>(i));
            if (vertical) {
                if (i) ImGui::SameLine();
                ImGui::BeginGroup();
                ImGui::TextUnformatted(labels[i].c_str());
            } else {
                ImGui::TextUnformatted(labels[i].c_str());
            }
            if (!s.enabled) ImGui::BeginDisabled();
            // Inverted sliders (attenuations) put the loudest value at the top.
            int shown = s.inverted ? s.max + s.min - s.value : s.value;
            bool m = vertical ? ImGui::VSliderInt("##v", ImVec2(48, 180), &shown, s.min, s.max)
                              : ImGui::SliderInt("##h", &shown, s.min, s.max);
            if (m) {
                // The shown position is mirrored: with range 0..100, value 30 shows as 70, and
                // moving the slider to 80 stores 20.
                s.value = s.inverted ? s.max + s.min - shown : shown;
                moved = true;
            }
            if (!s.enabled) ImGui::EndDisabled();
            if (vertical) ImGui::EndGroup();
            ImGui::PopID();
        }
        if (moved && changed) changed(sliders);
        result = dialogResult(key);
        if (result >= 0) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return result < 0;
    });
    if (result != 1) {
        sliders = original;
        if (changed) changed(sliders);
    }
    return result == 1;
}

bool SdlPlatform::choiceDialog(const std::string& caption, const std::vector<std::string>& items, int& selected) {
    std::string title = sjisToUtf8(caption) + "##choice";
    std::vector<std::string> labels = utf8Lines(items);
    // The start item is clamped into the list, 0 when it is empty; selected changes only on OK.
    int current = std::clamp(selected, 0, std::max(static_cast<int>(items.size()) - 1, 0));
    int result = -1;
    bool opened = false;
    modal([&](DialogKey key) {
        if (!beginCentredModal(title, opened)) return false;
        if (ImGui::BeginCombo("##items", labels.empty() ? "" : labels[static_cast<size_t>(current)].c_str())) {
            for (size_t i = 0; i < labels.size(); ++i)
                if (ImGui::Selectable(labels[i].c_str(), static_cast<int>(i) == current)) current = static_cast<int>(i);
            ImGui::EndCombo();
        }
        result = dialogResult(key);
        if (result >= 0) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return result < 0;
    });
    if (result == 1) selected = current;
    return result == 1;
}

// The save and load dialog: every slot's line in a list; OK (captioned okText) takes the chosen one,
// as does a double click on it.
bool SdlPlatform::slotDialog(const std::string& caption, const std::string& okText,
                             const std::vector<std::string>& items, int& selected) {
    std::string title = sjisToUtf8(caption) + "##slots";
    std::string ok = sjisToUtf8(okText);
    std::vector<std::string> labels = utf8Lines(items);
    int current = std::clamp(selected, 0, std::max(static_cast<int>(items.size()) - 1, 0));
    int result = -1;
    bool opened = false;
    modal([&](DialogKey key) {
        if (!beginCentredModal(title, opened)) return false;
        // At most 20 rows are visible; longer lists scroll inside the box.
        float rows = static_cast<float>(std::min<size_t>(labels.size(), 20));
        if (ImGui::BeginListBox("##slots", ImVec2(420, rows * ImGui::GetTextLineHeightWithSpacing() + 8))) {
            for (size_t i = 0; i < labels.size(); ++i) {
                // An id per index keeps equal lines apart.
                ImGui::PushID(static_cast<int>(i));
                if (ImGui::Selectable(labels[i].c_str(), static_cast<int>(i) == current,
                                      ImGuiSelectableFlags_AllowDoubleClick)) {
                    current = static_cast<int>(i);
                    // A double click takes the line at once, as OK would.
                    if (ImGui::IsMouseDoubleClicked(0)) result = 1;
                }
                ImGui::PopID();
            }
            ImGui::EndListBox();
        }
        if (ImGui::Button(ok.c_str(), ImVec2(90, 0)) || key == DialogKey::Accept) result = 1;
        ImGui::SameLine();
        if (ImGui::Button("キャンセル", ImVec2(90, 0)) || key == DialogKey::Cancel) result = 0;
        if (result >= 0) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return result < 0;
    });
    if (result == 1) selected = current;
    return result == 1;
}

bool SdlPlatform::inputDialog(const std::string& caption, const std::string& prompt, std::string& text) {
    // The plain input dialog is the prompt dialog with default sizes, cancellable.
    PromptSpec spec;
    spec.caption = caption;
    spec.prompt = prompt;
    return promptDialog(spec, text);
}

// The script's input dialog: its sizes when given (OK then sits at the right edge), Cancel only when
// the script gave a default text. Escape or the close box still return false; the engine decides.
bool SdlPlatform::promptDialog(const PromptSpec& spec, std::string& text) {
    std::string title = sjisToUtf8(spec.caption) + "##prompt";
    std::string label = sjisToUtf8(spec.prompt);
    // The text lives in a 512-byte UTF-8 buffer; a longer text is cut by snprintf.
    char buffer[512] = {};
    std::snprintf(buffer, sizeof buffer, "%s", sjisToUtf8(text).c_str());
    int result = -1;
    bool opened = false;
    bool sized = spec.dialogWidth > 0 && spec.dialogHeight > 0;
    // Text input must be on for typed characters to arrive as SDL text events.
    SDL_StartTextInput();
    modal([&](DialogKey key) {
        bool first = !opened;
        if (first) ImGui::OpenPopup(title.c_str());
        opened = true;
        ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        if (sized) ImGui::SetNextWindowSize(ImVec2(float(spec.dialogWidth), float(spec.dialogHeight)));
        if (!ImGui::BeginPopupModal(title.c_str(), nullptr, sized ? 0 : ImGuiWindowFlags_AlwaysAutoResize)) return false;
        ImGui::TextUnformatted(label.c_str());
        if (spec.fieldWidth > 0) ImGui::SetNextItemWidth(float(spec.fieldWidth));
        if (first) ImGui::SetKeyboardFocusHere();
        // Enter in the field ends the dialog as OK.
        if (ImGui::InputText("##text", buffer, sizeof buffer, ImGuiInputTextFlags_EnterReturnsTrue)) result = 1;
        // With fixed sizes, OK sits at the right edge: the window width less 90 and the padding.
        if (sized) ImGui::SetCursorPosX(std::max(ImGui::GetWindowWidth() - 90 - ImGui::GetStyle().WindowPadding.x, 0.0f));
        if (ImGui::Button("OK", ImVec2(90, 0)) || key == DialogKey::Accept) result = 1;
        if (spec.cancellable) {
            ImGui::SameLine();
            if (ImGui::Button("キャンセル", ImVec2(90, 0))) result = 0;
        }
        // Escape cancels even when no Cancel button is shown.
        if (result < 0 && key == DialogKey::Cancel) result = 0;
        if (result >= 0) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return result < 0;
    });
    if (result == 1) text = utf8ToSjis(buffer);
    return result == 1;
}

// `textfield`: an edit field drawn over the picture at the script's rectangle, scaled with it.
FieldEnd SdlPlatform::textField(const TextFieldSpec& spec, std::string& text) {
    // Runs its own loop rather than modal, since the field is no popup: Enter and Tab end it,
    // Escape ends it only once the text is empty, and a quit request or a stop signal end it like
    // Escape. The buffer holds 1024 bytes of UTF-8.
    char buffer[1024] = {};
    std::snprintf(buffer, sizeof buffer, "%s", sjisToUtf8(text).c_str());
    std::optional<FieldEnd> end;
    bool focused = false;
    int generation = 0;
    bool caretPlaced = false;
    SDL_StartTextInput();
    while (!end) {
        SDL_Event se;
        while (!end && SDL_PollEvent(&se)) {
            if (forDebugWindow(se)) continue;
            trackMouse(se);
            if (se.type == SDL_KEYDOWN || se.type == SDL_KEYUP || se.type == SDL_TEXTINPUT) ImGui_ImplSDL2_ProcessEvent(&se);
            if (se.type == SDL_QUIT) {
                SDL_PushEvent(&se);
                end = FieldEnd::Escape;
            }
            if (stopSignal()) end = FieldEnd::Escape;
            if (se.type != SDL_KEYDOWN || se.key.repeat) continue;
            SDL_Keycode k = se.key.keysym.sym;
            if (k == SDLK_RETURN || k == SDLK_KP_ENTER) end = FieldEnd::Enter;
            else if (k == SDLK_TAB) end = FieldEnd::Tab;
            else if (k == SDLK_ESCAPE && buffer[0] == '\0') end = FieldEnd::Escape;
            else if (k == SDLK_ESCAPE) {
                // A new field (new id) takes the emptied text; the old one would keep its own copy.
                buffer[0] = '\0';
                focused = caretPlaced = false;
                // generation changes the field's id, and focused and caretPlaced reset, so the new
                // field takes focus with the caret at its end.
                ++generation;
            }
        }
        frame([&] {
            int rx, ry, rw, rh;
            pictureRect(rx, ry, rw, rh);
            // The field's rectangle and font scale with the picture, by the ratio of drawn size to
            // screen size.
            float sx = float(rw) / float(std::max(width_, 1)), sy = float(rh) / float(std::max(height_, 1));
            const Rect& r = spec.rect;
            ImGui::SetNextWindowPos(ImVec2(rx + r.left * sx, ry + r.top * sy));
            // At least 8 screen pixels each way.
            ImGui::SetNextWindowSize(ImVec2(std::max(r.right - r.left + 1, 8) * sx, std::max(r.bottom - r.top + 1, 8) * sy));
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
            ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
            ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings;
            if (ImGui::Begin("##textfield", nullptr, flags)) {
                ImGui::SetWindowFontScale(std::max(spec.fontHeight, 8) * sy / ImGui::GetFontSize());
                if (!focused) ImGui::SetKeyboardFocusHere();
                focused = true;
                ImGui::SetNextItemWidth(-1);
                ImGui::PushID(generation);
                // The caret starts after the text the variable held, nothing selected.
                ImGui::InputText("##field", buffer, sizeof buffer, ImGuiInputTextFlags_CallbackAlways,
                                 [](ImGuiInputTextCallbackData* d) {
                                     bool& placed = *static_cast<bool*>(d->UserData);
                                     // The caret goes to the end once per field and is left to the
                                     // player after that.
                                     if (!placed) d->CursorPos = d->SelectionStart = d->SelectionEnd = d->BufTextLen;
                                     placed = true;
                                     return 0;
                                 },
                                 &caretPlaced);
                ImGui::PopID();
            }
            ImGui::End();
            ImGui::PopStyleVar(2);
        });
        SDL_Delay(1);
    }
    // A last frame removes the field; the text goes back as Shift-JIS whichever way the field
    // ended.
    frame();
    text = utf8ToSjis(buffer);
    return *end;
}

namespace {

struct BoxButton {
    BoxAnswer answer;
    const char* label;
};

std::vector<BoxButton> boxButtons(BoxButtons buttons) {
    // The first button answers Enter and the last answers Escape or the close box.
    switch (buttons) {
    case BoxButtons::OkCancel: return {{BoxAnswer::Ok, "OK"}, {BoxAnswer::Cancel, "キャンセル"}};
    case BoxButtons::YesNo: return {{BoxAnswer::Yes, "はい"}, {BoxAnswer::No, "いいえ"}};
    case BoxButtons::RetryCancel: return {{BoxAnswer::Retry, "再試行"}, {BoxAnswer::Cancel, "キャンセル"}};
    case BoxButtons::Ok: break;
    }
    return {{BoxAnswer::Ok, "OK"}};
}

}  // namespace

// Once the window is shown, boxes are drawn in it (also in full screen); before that, by the system.
BoxAnswer SdlPlatform::messageBox(const std::string& caption, const std::string& text, BoxButtons buttons,
                                  BoxIcon icon) {
    if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN)) return systemMessageBox(caption, text, buttons, icon);
    std::string title = sjisToUtf8(caption) + "##box";
    std::string body = sjisToUtf8(text);
    std::vector<BoxButton> choices = boxButtons(buttons);
    // Escape (or the close box) is the last button: No, Cancel or OK.
    BoxAnswer answer = choices.back().answer;
    bool opened = false, done = false;
    modal([&](DialogKey key) {
        if (!beginCentredModal(title, opened)) return false;
        ImGui::PushTextWrapPos(ImGui::GetMainViewport()->Size.x * 0.8f);
        ImGui::TextUnformatted(body.c_str());
        ImGui::PopTextWrapPos();
        ImGui::Spacing();
        for (size_t i = 0; i < choices.size(); ++i) {
            if (i) ImGui::SameLine();
            if (ImGui::Button(choices[i].label, ImVec2(90, 0))) {
                answer = choices[i].answer;
                done = true;
            }
        }
        if (!done && key == DialogKey::Accept) {
            answer = choices.front().answer;  // Enter takes the first button
            done = true;
        }
        // Escape or the close box leave the preset answer, the last button's.
        done = done || key == DialogKey::Cancel;
        if (done) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return !done;
    });
    return answer;
}

// The system's box: the first button is the Enter default, and Question and None icons show as
// information.
BoxAnswer SdlPlatform::systemMessageBox(const std::string& caption, const std::string& text, BoxButtons buttons,
                                        BoxIcon icon) {
    std::string c = sjisToUtf8(caption), t = sjisToUtf8(text);
    std::vector<SDL_MessageBoxButtonData> b;
    auto add = [&](BoxAnswer id, const char* label, bool def) {
        b.push_back({def ? Uint32(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT) : Uint32(0), int(id), label});
    };
    switch (buttons) {
    case BoxButtons::Ok: add(BoxAnswer::Ok, "OK", true); break;
    case BoxButtons::OkCancel: add(BoxAnswer::Ok, "OK", true); add(BoxAnswer::Cancel, "キャンセル", false); break;
    case BoxButtons::YesNo: add(BoxAnswer::Yes, "はい", true); add(BoxAnswer::No, "いいえ", false); break;
    case BoxButtons::RetryCancel: add(BoxAnswer::Retry, "再試行", true); add(BoxAnswer::Cancel, "キャンセル", false); break;
    }
    Uint32 flags = icon == BoxIcon::Error ? SDL_MESSAGEBOX_ERROR
                   : icon == BoxIcon::Warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
    SDL_MessageBoxData data{flags, window_, c.c_str(), t.c_str(), static_cast<int>(b.size()), b.data(), nullptr};
    // The first button's id is preset for when the box cannot be shown; that failure is logged.
    int hit = b.front().buttonid;
    if (SDL_ShowMessageBox(&data, &hit) != 0) SDL_Log("%s: %s", c.c_str(), t.c_str());
    // A negative id, given when the box is closed without a button, becomes Ok for an OK box and
    // Cancel otherwise.
    if (hit < 0) hit = buttons == BoxButtons::Ok ? int(BoxAnswer::Ok) : int(BoxAnswer::Cancel);
    return static_cast<BoxAnswer>(hit);
}

void SdlPlatform::showFatalError(const std::string& caption, const std::string& text) {
    // The report goes to standard error as well as to a box.
    std::fprintf(stderr, "%s: %s\n", sjisToUtf8(caption).c_str(), sjisToUtf8(text).c_str());
    messageBox(caption, text, BoxButtons::Ok, BoxIcon::Error);
}

std::unique_ptr<Platform> makeSdlPlatform(std::string& why, const WorldStart& world) {
    // Null with why filled when SDL, the window or the renderer cannot be set up.
    auto p = std::make_unique<SdlPlatform>(world);
    if (!p->open(why)) return nullptr;
    return p;
}
