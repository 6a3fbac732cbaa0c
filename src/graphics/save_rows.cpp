// The pictures' rows of a save file and the scene rebuilt from them after a load: the background by
// its name, the standing images and the sprites from their tags, each with the cell and opacity it
// had at the save point.
#include <algorithm>

#include "engine/engine.h"
#include "engine/save_state.h"
#include "graphics/graphics.h"

namespace {

// Sprites made from text (strsp, logsp) are not kept: their text is gone with the page.
const std::string textSpriteTag = "bklg";

void serializeSprites(Graphics& g, Serializer& s) {
    std::string none;
    for (Sprite& sp : g.sprites) {
        s.str(!s.loading() && sp.tag == textSpriteTag ? none : sp.tag);
        s.i32(sp.x);
        s.i32(sp.y);
        s.boolean(sp.visible);
        s.i32(sp.pic.currentCell);
        s.i32(sp.pic.opacity);
    }
}

void serializeTransformed(Graphics& g, Serializer& s) {
    for (TransformedSprite& t : g.transformed) {
        s.str(t.tag);
        s.i32(t.x);
        s.i32(t.y);
        s.i32(t.scaleX);
        s.i32(t.scaleY);
        s.i32(t.rotation);
        s.boolean(t.visible);
        s.i32(t.pic.opacity);
        s.boolean(t.blendAdd);
    }
}

void serializeBars(Graphics& g, Serializer& s) {
    for (Bar& b : g.bars)
        for (int32_t* v : {&b.value, &b.x, &b.y, &b.width, &b.height, &b.maximum, &b.rgb}) s.i32(*v);
}

void serializeNumbers(Graphics& g, Serializer& s) {
    for (NumberDisplay& n : g.numbers)
        for (int32_t* v : {&n.value, &n.x, &n.y, &n.charWidth, &n.charHeight, &n.rgb}) s.i32(*v);
}

// A cell and an opacity as a file gives them, kept in the picture's range (a picture loaded from its
// tag decides how many cells it has).
void settle(ImageSurface& p, int32_t cell, int32_t opacity) {
    p.currentCell = std::clamp(cell, 0, std::max(p.cellCount - 1, 0));
    p.opacity = opacity >= 0 && opacity <= 255 ? opacity : -1;
}

}  // namespace

void serializeGraphicsRow(Engine& e, Serializer& s, SaveRow row) {
    Graphics& g = e.gfx;
    switch (row) {
    case SaveRow::WindowEffect:
        s.i32(g.windowEffect.base);
        s.i32(g.windowEffect.duration);
        break;
    case SaveRow::SceneNames:
        s.str(g.bgName);
        for (StandingImage& st : g.standing) s.str(st.tag);
        break;
    case SaveRow::StandingPositions:
        for (StandingImage& st : g.standing) s.i32(st.x);
        for (StandingImage& st : g.standing) s.i32(st.y);
        break;
    case SaveRow::StandingCells:
        for (StandingImage& st : g.standing) s.i32(st.pic.currentCell);
        for (StandingImage& st : g.standing) s.i32(st.pic.opacity);
        break;
    case SaveRow::Sprites: serializeSprites(g, s); break;
    case SaveRow::Monocro:
        s.boolean(g.monochrome);
        s.i32(g.monoR);
        s.i32(g.monoG);
        s.i32(g.monoB);
        break;
    case SaveRow::Nega: s.i32(g.negative); break;
    case SaveRow::Bars: serializeBars(g, s); break;
    case SaveRow::Numbers: serializeNumbers(g, s); break;
    case SaveRow::SpritesHidden:
    case SaveRow::SpritesHiddenAgain: s.boolean(g.allSpritesHidden); break;
    case SaveRow::EffectSpeed: s.i32(g.effectSpeed); break;
    case SaveRow::TransformedSprites: serializeTransformed(g, s); break;
    case SaveRow::TransformedHidden: s.boolean(g.allTransformedHidden); break;
    default: break;
    }
}

void rebuildScene(Engine& e) {
    Graphics& g = e.gfx;
    ensureScreenSurfaces(e);
    if (g.bgName != "*bgcpy") paintBackground(e, g.bgName);
    for (StandingImage& st : g.standing) {
        int32_t x = st.x, y = st.y, cell = st.pic.currentCell, opacity = st.pic.opacity;
        st.pic.reset();
        if (st.tag.empty()) continue;
        loadImageTagJpegAware(e, st.pic, st.tag);
        st.x = x;
        st.y = y;
        settle(st.pic, cell, opacity);
    }
    for (Sprite& sp : g.sprites) {
        int32_t cell = sp.pic.currentCell, opacity = sp.pic.opacity;
        sp.pic.reset();
        if (sp.tag.empty()) continue;
        loadImageTagJpegAware(e, sp.pic, sp.tag);
        settle(sp.pic, cell, opacity);
    }
    for (TransformedSprite& t : g.transformed) {
        int32_t opacity = t.pic.opacity;
        t.pic.reset();
        if (t.tag.empty()) continue;
        loadImageTagJpegAware(e, t.pic, t.tag);
        t.pic.opacity = std::clamp(opacity, 0, 255);
    }
    markScreenDirty(e);
}
