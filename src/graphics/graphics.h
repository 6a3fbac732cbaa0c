// The picture state of the engine: the screen surfaces, image-loading settings, the scene (background,
// standing images, sprites, filters), the dirty rectangle and the transition settings.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "platform/platform.h"

struct Engine;
struct CommandTable;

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
struct DirtyRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool pending() const { return left || top || right || bottom; }
};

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

    // Sprites.
    std::vector<Sprite> sprites = std::vector<Sprite>(spriteCount);
    std::vector<TransformedSprite> transformed = std::vector<TransformedSprite>(transformedCount);
    bool allSpritesHidden = false;
    bool allTransformedHidden = false;
    int32_t hideLo = 9999, hideHi = -9999;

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

// Makes the screen surfaces match the screen size (at start and after a size change).
void ensureScreenSurfaces(Engine& e);
// The game-reset part of the scene and the sprites.
void resetScene(Engine& e);

// Image tags.
void loadImageTag(Engine& e, ImageSurface& s, const std::string& tag);
void loadImageTagJpegAware(Engine& e, ImageSurface& s, const std::string& tag);
// Decodes a picture file held in memory by its extension; false with a reason when the data is broken.
bool decodePicture(Engine& e, ImageSurface& s, const std::string& name, const std::vector<char>& bytes,
                   std::string& why);

// Scene.
void markDirty(Engine& e, int32_t left, int32_t top, int32_t right, int32_t bottom);
void markArea(Engine& e, int64_t left, int64_t top, int64_t right, int64_t bottom);
void markScreenDirty(Engine& e);
void composeScene(Engine& e, const Rect* rect);
// Reads the effect clause at scriptPos and shows the pending changes through it.
void effectClause(Engine& e);
void refreshNow(Engine& e);
// One pass of cell animation; the waiting loops call it.
void animationTick(Engine& e);
// Where sprite n is on the screen (inclusive right/bottom + 1, as the engine marks it).
void markSprite(Engine& e, int n);
void markStanding(Engine& e, int which);

// Sprites. A transformed sprite's rectangle is the square of this half-side around its centre.
int transformedRadius(const TransformedSprite& t);
void markTransformed(Engine& e, int n);
void drawTransformedSprite(TransformedSprite& t, Surface& target, const Rect& clip, int screenW, int screenH);
void runSpriteString(Engine& e, const std::string& commands);

// Transitions: rect inclusive, null for the whole screen.
void runEffect(Engine& e, int32_t number, int32_t duration, const std::string& mask, const Rect* rect);
bool skipping(Engine& e);

void registerImageCommands(CommandTable& t);
void registerSceneCommands(CommandTable& t);
void registerSpriteCommands(CommandTable& t);
void registerEffectCommands(CommandTable& t);
