// Plug-in libraries: the cache that loads them from the game folder, the calls into them and the
// functions the executable exports to them (include/velmora/plugin.h is their side).
#pragma once
#include <string>

#include "engine/engine.h"
#include "velmora/plugin.h"

// The entry `entry` of the library a script names ("snow.dll" is loaded as "snow.so" from the game
// folder, with --allow-plugins only); null when the library or the entry is missing.
void* pluginEntry(Engine& e, const std::string& library, const char* entry);
// Whether the library was asked for but not loaded because plug-ins are not allowed: the calls that
// would stop the game for a missing library are skipped instead.
bool pluginRefused(const Engine& e, const std::string& library);
// Unloads every library (at the end of the run).
void unloadPlugins(Engine& e);

// "library/parameter": the text before the first '/' and the rest.
void splitLibraryParameter(const std::string& text, std::string& library, std::string& parameter);

// Calls into a plug-in go through here: the exports then act on this engine, and a fatal error met
// inside an export (a picture that cannot be loaded) is raised once the plug-in has returned,
// never thrown through its frames.
void bindPluginExports(Engine& e);
void raisePendingPluginError(Engine& e);
template <class Call>
auto callPlugin(Engine& e, Call call) {
    bindPluginExports(e);
    auto result = call();
    raisePendingPluginError(e);
    return result;
}

// The contexts of the window's picture, the display and the scene, described for a plug-in; valid
// until the next call that describes the same surface.
VelmSurface* windowContext(Engine& e);
VelmSurface* displayContext(Engine& e);
VelmSurface* sceneContext(Engine& e);

// The layers: initialised when the game proper starts, finalised at the end of the run.
void initializeLayers(Engine& e);
void finalizeLayers(Engine& e);
// The seams of composition and the animation tick (installed on Graphics).
void drawLayer(Engine& e, int layer, const Rect& area);
bool tickLayer(Engine& e, int layer, uint32_t now, uint32_t* dueAt);

// The seams of the other subsystems: effect 99, `spi` decoders, `arc` readers, `dllfont`.
void installPluginSeams(Engine& e);
void registerPluginCommands(CommandTable& t);
