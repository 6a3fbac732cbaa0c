// The pictures' row of the module table: the picture commands, the screen surfaces, the scene's
// game reset, the cell animation of every wait and the scene's keys of the state dump.
#include <nlohmann/json.hpp>

#include "core/sjis.h"
#include "engine/engine.h"
#include "graphics/graphics.h"

namespace {

void open(Engine& e) {
    CommandTable& t = e.commands;
    registerImageCommands(t);
    registerSceneCommands(t);
    registerSpriteCommands(t);
    registerEffectCommands(t);
    registerDirectDrawingCommands(t);
    registerFilterCommands(t);
    registerShakeCommands(t);
    registerScreenshotCommands(t);
    registerCursorCommands(t);
    registerAuthoringCommands(t);
}

// The waits' animation pass: the pictures' cells and the mouse cursor's frames.
void frame(Engine& e) {
    animationTick(e);
    animateCursor(e);
}

void reset(Engine& e) {
    e.screen.displaySurface.fill(0, 0, 0);
    resetScene(e);
}

void dump(const Engine& e, nlohmann::json& d) {
    const Graphics& g = e.gfx;
    d["bg"] = sjisToUtf8(g.bgName);
    d["standing"] = {{"l", sjisToUtf8(g.standing[0].tag)},
                     {"c", sjisToUtf8(g.standing[1].tag)},
                     {"r", sjisToUtf8(g.standing[2].tag)}};
    nlohmann::json sprites = nlohmann::json::object();
    for (size_t n = 0; n < g.sprites.size(); ++n) {
        const Sprite& s = g.sprites[n];
        if (s.tag.empty()) continue;
        sprites[std::to_string(n)] = {{"tag", sjisToUtf8(s.tag)}, {"x", s.x}, {"y", s.y}, {"visible", s.visible},
                                      {"cell", s.pic.currentCell},
                                      {"opacity", s.pic.opacity < 0 ? 255 : s.pic.opacity}};
    }
    d["sprites"] = sprites;
}

}  // namespace

extern const Module graphicsModule = {"graphics", open, ensureScreenSurfaces, reset, nullptr, frame,
                               dump, serializeGraphicsRow, nullptr};
