// Screenshots: getscreenshot shrinks the display into the screenshot picture with the smoothing
// stretch, savescreenshot and savescreenshot2 write it as a BMP file, deletescreenshot drops it; and
// the copied screen of "*bgcpy" as save files keep it.
#include <algorithm>

#include "core/sjis.h"
#include "engine/engine.h"
#include "graphics/decode/bmp.h"
#include "graphics/drawing.h"
#include "graphics/graphics.h"
#include "platform/memory_budget.h"
#include "script/dispatch.h"
#include "script/reader.h"

namespace {

// As large as a background may be.
constexpr int64_t maxScreenshotPixels = int64_t{64} * 1024 * 1024;

void cmdGetscreenshot(Engine& e) {
    int32_t w = readNumericArgument(e);
    expectComma(e);
    int32_t h = readNumericArgument(e);
    ImageSurface& shot = e.gfx.screenshot;
    shot.reset();
    if (w <= 0 || h <= 0) return;  // no picture of no size
    if (int64_t(w) * h > maxScreenshotPixels)
        fatalSjis(e, sj("エラー"), sj("スクリーンショットが大きすぎます（最大") + std::to_string(maxScreenshotPixels) + sj("画素）。"));
    claimMemory(static_cast<size_t>(Surface::strideFor(w, 24)) * static_cast<size_t>(h));
    shot.dib.create(w, h);
    const Surface& display = e.screen.displaySurface;
    stretchAreaAverage(display, {0, 0, display.width, display.height}, shot.dib, {0, 0, w, h});
}

void saveScreenshot(Engine& e, bool keep) {
    std::string name = readStringArgument(e);
    ImageSurface& shot = e.gfx.screenshot;
    if (shot.loaded()) saveBmp(shot.dib, e.files, name);
    if (!keep) shot.reset();
}

void cmdSavescreenshot(Engine& e) { saveScreenshot(e, false); }
void cmdSavescreenshot2(Engine& e) { saveScreenshot(e, true); }
void cmdDeletescreenshot(Engine& e) { e.gfx.screenshot.reset(); }

}  // namespace

std::vector<uint8_t> copiedScreenImage(const Engine& e) { return encodeBmp(e.gfx.background); }

bool restoreCopiedScreen(Engine& e, const std::vector<char>& image) {
    ensureScreenSurfaces(e);
    Surface& bg = e.gfx.background;
    Surface picture;
    bool ok = loadBmpMemory(picture, reinterpret_cast<const uint8_t*>(image.data()), image.size());
    if (ok) picture = as24Bit(picture);
    bg.create(e.screen.screenWidth, e.screen.screenHeight);
    if (ok && picture.loaded()) blit(picture, 0, 0, bg, 0, 0, picture.width, picture.height);
    e.gfx.bgName = "*bgcpy";
    return ok && picture.loaded();
}

void registerScreenshotCommands(CommandTable& t) {
    t.add("getscreenshot", cmdGetscreenshot);
    t.add("savescreenshot", cmdSavescreenshot);
    t.add("savescreenshot2", cmdSavescreenshot2);
    t.add("deletescreenshot", cmdDeletescreenshot);
}
