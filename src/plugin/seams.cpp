// What the other subsystems ask of plug-in libraries: effect 99's transition library, the `spi`
// picture decoders and the `arc` archive readers.
#include "graphics/graphics.h"
#include "plugin/plugin.h"
#include "script/reader.h"

namespace {

// Effect 99: the library named before the mask's first '/' runs the whole transition.
void runEffectLibrary(Engine& e, const Rect& area, const std::string& mask, int32_t duration) {
    std::string library, parameter;
    splitLibraryParameter(mask, library, parameter);
    auto entry = reinterpret_cast<VelmEffectEntry>(pluginEntry(e, library, "Effect"));
    if (!entry) {
        if (pluginRefused(e, library)) return;  // the player did not allow plug-ins: the scene shows at once
        fatalScriptError(e, "エラー", "エフェクトに指定したDLLが不正です");
    }
    const VelmArea a{area.left, area.top, area.right, area.bottom};
    callPlugin(e, [&] {
        VelmSurface* window = windowContext(e);
        VelmSurface* display = displayContext(e);
        VelmSurface* scene = sceneContext(e);
        return entry(window, display, scene, display->pixels, scene->pixels, &a, parameter.c_str(), duration);
    });
}

}  // namespace

void installPluginSeams(Engine& e) { e.gfx.effectLibrary = runEffectLibrary; }
