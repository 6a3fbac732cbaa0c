// Pictures on the screen: image tags, the scene and its composition, sprites, text sprites, the
// message window as a layer, and the transitions.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics_state.h"
#include "platform/platform.h"

struct Engine;
struct CommandTable;

// Makes the screen surfaces match the screen size (at start and after a size change).
void ensureScreenSurfaces(Engine& e);
// The game-reset part of the scene and the sprites.
void resetScene(Engine& e);

// Image tags.
void loadImageTag(Engine& e, ImageSurface& s, const std::string& tag);
void loadImageTagJpegAware(Engine& e, ImageSurface& s, const std::string& tag);

// Scene.
// Paints the background as `bg` names it: "black", "white", a "#rrggbb" colour or an image tag.
void paintBackground(Engine& e, const std::string& name);
void markDirty(Engine& e, int32_t left, int32_t top, int32_t right, int32_t bottom);
void markArea(Engine& e, int64_t left, int64_t top, int64_t right, int64_t bottom);
void markScreenDirty(Engine& e);
void composeScene(Engine& e, const Rect* rect);
// Reads the effect clause at scriptPos and shows the pending changes through it.
void effectClause(Engine& e);
void refreshNow(Engine& e);
// One pass of cell animation; the waiting loops call it.
void animationTick(Engine& e);
// The next frame of an animated mouse cursor when its time has come; the waits' animation pass.
void animateCursor(Engine& e);
// Where sprite n is on the screen (inclusive right/bottom + 1, as the engine marks it).
void markSprite(Engine& e, int n);
void markStanding(Engine& e, int which);

// Sprites. A transformed sprite's rectangle is the square of this half-side around its centre.
int transformedRadius(const TransformedSprite& t);
void markTransformed(Engine& e, int n);
void drawTransformedSprite(TransformedSprite& t, Surface& target, const Rect& clip, int screenW, int screenH);
void runSpriteString(Engine& e, const std::string& commands);

// Text sprites: the font in use (spfont or the message window's, with the character style of
// mojitype), the characters placed in one cell, and the picture made of them.
struct TextSpriteFont {
    int32_t glyphW = 26, glyphH = 26;
    int32_t advance = 26, lineAdvance = 28;
    bool bold = true, shadow = true;
    std::string face;
    int32_t style = 0;  // 0 anti-aliased, 1 plain, 2 plain with a black outline, 3 the glyph library
};
struct PlacedChar {
    int x = 0, y = 0;  // top-left of the character cell in the visible half
    uint8_t first = 0, second = 0;
    int32_t rgb = -1;  // 0xRRGGBB set by a colour code in the text; -1: the cell's colour
};
TextSpriteFont textSpriteFont(Engine& e);
// One cell per colour, each visibleWidth x height colour half beside its mask; an empty picture
// when there is nothing to show.
void paintTextPicture(Engine& e, ImageSurface& s, int64_t visibleWidth, int64_t height,
                      const std::vector<int32_t>& colours, const std::vector<PlacedChar>& chars,
                      const TextSpriteFont& f);
// A text laid out in columns x rows cells as the message window lays it out: line feeds and full
// lines start a new line; colour codes apply; waits, ruby readings and other controls draw nothing.
std::vector<PlacedChar> layOutTextBlock(Engine& e, const std::string& text, const TextSpriteFont& f, int32_t columns,
                                        int32_t rows);
// The ":s" tag from tag[i], just after the 's'.
void loadTextSpriteTag(Engine& e, ImageSurface& s, const std::string& tag, size_t i);

// The message window as a layer of the scene (window_layer.cpp).
// The composed screen image that glyphs are drawn into.
Surface& composedScreen(Engine& e);
// Recomposes the (inclusive) rectangle of the scene, the message window included.
void recomposeArea(Engine& e, const Rect& r);
// Shows the rectangle of the composed screen in the window: at once, or with the window effect.
void showArea(Engine& e, const Rect& r, bool windowEffect);
// The window rectangle, widened right and down by widenBy pixels.
Rect windowArea(const Engine& e, int widenBy);
// The window leaves the screen: its rectangle is recomposed without it.
void takeWindowAway(Engine& e, bool withEffect);
// Recomposes the window rectangle (widened by widenBy) and shows it.
void redisplayWindow(Engine& e, int widenBy, bool withEffect);
// Hides the window when shown and eraseMode allows it (or always with force).
void hideWindow(Engine& e, bool force);
// Makes the window part of the screen, if it is not yet, with the window effect.
void showMessageWindow(Engine& e);
// Draws the window background and the text layer into target, clipped to clip; composition calls it.
void composeWindow(Engine& e, Surface& target, const Rect& clip);
// The text layer over target inside r, with the shadow the glyphs were drawn with (drawtext too).
void drawTextLayer(Engine& e, Surface& target, const Rect& r);
// The window rectangle clamped to the screen (empty when nothing of it is on the screen).
Rect clampedWindowRect(const Engine& e);
// Loads the window's background picture; false (nothing drawn) when it cannot be loaded, else its size.
bool windowImageSize(Engine& e, const std::string& tag, int& width, int& height);
// Draws the window's background picture at (x, y) into target, clipped.
void drawWindowImage(Engine& e, Surface& target, const Rect& clip, int x, int y);

// Save files: the pictures' rows, both ways, and the scene rebuilt from them after a load.
enum class SaveRow : int;
class Serializer;
void serializeGraphicsRow(Engine& e, Serializer& s, SaveRow row);
void rebuildScene(Engine& e);

// Transitions: rect inclusive, null for the whole screen.
void runEffect(Engine& e, int32_t number, int32_t duration, const std::string& mask, const Rect* rect);
bool skipping(Engine& e);

void registerImageCommands(CommandTable& t);
void registerSceneCommands(CommandTable& t);
void registerSpriteCommands(CommandTable& t);
void registerEffectCommands(CommandTable& t);
void registerDirectDrawingCommands(CommandTable& t);
void registerFilterCommands(CommandTable& t);
void registerShakeCommands(CommandTable& t);
void registerScreenshotCommands(CommandTable& t);
void registerCursorCommands(CommandTable& t);
void registerAuthoringCommands(CommandTable& t);
