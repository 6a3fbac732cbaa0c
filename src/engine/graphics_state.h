// The picture state of the engine: the screen surfaces, image-loading settings, the scene (background,
// standing images, sprites, filters), the dirty rectangle and the transition settings.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/rect.h"
#include "core/surface.h"
#include "platform/platform.h"

struct Sprite {
    std::string tag;  // empty: no sprite; "*n": layer reference
    int32_t x = 0, y = 0;
    bool visible = false;
    ImageSurface pic;
};

// A sprite drawn scaled and rotated about its centre (the lsp2 family).
struct TransformedSprite {
    int32_t x = 0, y = 0;  // centre
    int32_t scaleX = 100, scaleY = 100;
    int32_t rotation = 0;
    std::string tag;
    bool visible = false;
    bool blendAdd = false;
    ImageSurface pic;
};

struct StandingImage {
    ImageSurface pic;
    std::string tag;
    int32_t x = 0, y = 0;
};

struct UserEffect {
    int32_t base = -1;  // -1: undefined
    int32_t duration = 0;
    std::string mask;
};

// Inclusive; all four zero means nothing is pending.
struct Engine;

struct DirtyRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool pending() const { return left || top || right || bottom; }
};

// The font of text sprites chosen by `spfont` (when not set, the message window's is used).
struct SpriteFont {
    bool set = false;
    std::string face;  // Shift-JIS
    int32_t glyphW = 26, glyphH = 26, advanceX = 26, advanceY = 28;
    bool bold = true, shadow = true;
};

// A bar that composition draws over the scene; x = -1: none.
struct Bar {
    int32_t value = 0, x = -1, y = 0, width = 0, height = 0, maximum = 0;
    int32_t rgb = 0;  // 0xRRGGBB
};

// A number that composition prints over the scene ("%3d"); x = -1: none.
struct NumberDisplay {
    int32_t value = 0, x = -1, y = 0, charWidth = 0, charHeight = 0;
    int32_t rgb = 0;  // 0xRRGGBB
};

// The "Font" entry of the glyph library named by `dllfont`: fills width x height pixels, rows
// top-down, each four bytes (coverage, red, green, blue). Set by the plug-in loader.
using GlyphLibraryFont = int (*)(const char* character, uint32_t* pixels, int width, int height, int red, int green,
                                 int blue, const char* face);

struct Graphics {
    static constexpr int spriteCount = 1000;
    static constexpr int transformedCount = 256;

    // Screen-sized scratch and composition surfaces (displaySurface lives in Engine::screen).
    Surface scene, background, work;
    int surfacesWidth = 0, surfacesHeight = 0;  // size they were made for

    // Image loading.
    int32_t defaultMode = ModeLeftUp;
    bool jpegFallback = false;
    bool quietLoad = false;
    bool placeholderOnMissing = false;
    std::vector<std::string> imagePlugins;  // "library|ext", lower case

    // Scene.
    DirtyRect dirty;
    std::string bgName = "black";
    int32_t bgaliaX = -1, bgaliaY = 0, bgaliaW = 0, bgaliaH = 0;
    StandingImage standing[3];  // l, c, r
    int32_t centre[3] = {160, 320, 480};
    int32_t baseline = 480;
    int32_t humanz = 499;
    std::string humanorder;
    bool windowback = false;
    bool noteraseman = false;
    bool modeSelo = false;
    bool monochrome = false;
    int32_t monoR = 255, monoG = 255, monoB = 255;
    int32_t negative = 0;
    std::array<UserEffect, 256> effects;

    // When the next cell of an animated picture is due (platform clock), as the last animation tick
    // found it; empty when nothing animates.
    std::optional<uint32_t> nextAnimationAt;

    // Sprites.
    std::vector<Sprite> sprites = std::vector<Sprite>(spriteCount);
    std::vector<TransformedSprite> transformed = std::vector<TransformedSprite>(transformedCount);
    bool allSpritesHidden = false;
    bool allTransformedHidden = false;
    int32_t hideLo = 9999, hideHi = -9999;
    SpriteFont spriteFont;
    GlyphLibraryFont glyphLibrary = nullptr;  // none: style 3 text sprites draw as style 0
    // Layer plug-ins, set by the plug-in loader: draw layer n into the scene over the composed area;
    // run its timer when due (true: the whole screen is to be redrawn; *dueAt: when it is due next).
    void (*drawLayer)(Engine& e, int layer, const Rect& area) = nullptr;
    bool (*tickLayer)(Engine& e, int layer, uint32_t now, uint32_t* dueAt) = nullptr;
    // The `spi` decoders, set by the plug-in loader: true when one decoded the picture `name` (its
    // bytes given) into s.
    bool (*imageLibrary)(Engine& e, ImageSurface& s, const std::string& name, const std::vector<char>& bytes) = nullptr;
    // Effect 99's library, set by the plug-in loader: mask = "library/parameter".
    void (*effectLibrary)(Engine& e, const Rect& area, const std::string& mask, int32_t duration) = nullptr;

    // Bars and numbers drawn by composition, the screenshot of getscreenshot, the mouse cursor.
    static constexpr int barCount = 100;
    std::array<Bar, barCount> bars;
    std::array<NumberDisplay, barCount> numbers;
    ImageSurface screenshot;
    std::string cursorFile;  // the custom mouse cursor's file; empty: the standard arrow
    std::vector<CursorImage> cursorFrames;  // its pictures (more than one: an animation)
    std::vector<int32_t> cursorDelays;      // ms per frame
    size_t cursorFrame = 0;
    uint32_t cursorShownAt = 0;

    // Transitions.
    int32_t effectSpeed = 0;
    int32_t effectBlank = 30;
    bool effectCut = false;
    UserEffect windowEffect{1, 0, ""};

    Graphics() {
        effects[0].base = 0;
        effects[1].base = 1;
    }
};
