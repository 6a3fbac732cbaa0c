// The plug-ins' row of the module table: their commands, the seams they fill in the other
// subsystems, the layers' start with the game proper and, at the end of the run, the layers'
// finalizers and the unloading of every library.
#include "graphics/graphics.h"
#include "plugin/plugin.h"

namespace {

void open(Engine& e) {
    registerPluginCommands(e.commands);
    e.commands.startGame = initializeLayers;
    e.gfx.drawLayer = drawLayer;
    e.gfx.tickLayer = tickLayer;
    installPluginSeams(e);
    bindPluginExports(e);
}

void shutdown(Engine& e) {
    finalizeLayers(e);
    e.gfx.glyphLibrary = nullptr;
    unloadPlugins(e);
}

}  // namespace

extern const Module pluginModule = {"plugin", open, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, shutdown};
