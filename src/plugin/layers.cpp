// Layer plug-ins: up to 32 libraries that draw into the composed scene where a sprite with the tag
// "*n" stands. Initialised when the game proper starts, ticked by the animation tick while a visible
// sprite shows them, drawn by composition over the composed area only, finalised at the end.
#include "graphics/graphics.h"
#include "plugin/plugin.h"

namespace {

Layer* layerAt(Engine& e, int n) { return n >= 0 && n < Plugins::layerCount ? &e.plugins.layers[n] : nullptr; }

}  // namespace

void initializeLayers(Engine& e) {
    e.plugins.layersFinalized = false;
    for (Layer& l : e.plugins.layers) {
        if (!l.initialize) continue;
        auto entry = reinterpret_cast<VelmLayerInitializeEntry>(l.initialize);
        callPlugin(e, [&] { return entry(l.parameter.c_str()); });
    }
}

void finalizeLayers(Engine& e) {
    if (e.plugins.layersFinalized) return;
    e.plugins.layersFinalized = true;
    for (Layer& l : e.plugins.layers) {
        if (!l.finalize) continue;
        auto entry = reinterpret_cast<VelmLayerFinalizeEntry>(l.finalize);
        try {
            callPlugin(e, [&] { return entry(); });
        } catch (...) {
            // The run is ending already: a late error inside a finalizer changes nothing.
        }
    }
}

void drawLayer(Engine& e, int n, const Rect& area) {
    Layer* l = layerAt(e, n);
    if (!l || !l->draw || area.empty()) return;
    auto entry = reinterpret_cast<VelmLayerDrawEntry>(l->draw);
    const VelmArea a{area.left, area.top, area.right, area.bottom};
    callPlugin(e, [&] { return entry(e.gfx.scene.pixels.data(), &a); });
}

bool tickLayer(Engine& e, int n, uint32_t now, uint32_t* dueAt) {
    Layer* l = layerAt(e, n);
    if (!l || !l->timer || l->interval == 0) return false;
    uint32_t interval = static_cast<uint32_t>(l->interval);
    if (static_cast<int32_t>(now - (l->lastTick + interval)) <= 0) {
        if (dueAt) *dueAt = l->lastTick + interval + 1;
        return false;
    }
    l->lastTick = now;
    if (dueAt) *dueAt = now + interval + 1;
    auto entry = reinterpret_cast<VelmLayerTimerEntry>(l->timer);
    return callPlugin(e, [&] { return entry(); }) != 0;
}
