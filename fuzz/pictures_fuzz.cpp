// Feeds arbitrary bytes to the picture readers: the BMP reader, the JPEG and PNG decoders, and the
// image tag reader (with a few real pictures in a game folder). The first byte picks the reader.
#include <cstdint>
#include <string>

#include "graphics/decode/bmp.h"
#include "graphics/decode/picture.h"
#include "graphics/graphics.h"
#include "platform/game_files.h"
#include "platform/headless/headless.h"
#include "engine/engine.h"
#include "platform/system_files.h"
#include "shell/shell.h"

namespace {

struct Rig {
    HeadlessPlatform platform;
    Engine e{platform};
    std::string dir = makeTempDir();
    Rig() {
        Surface s;
        s.create(6, 4);
        s.fill(10, 20, 30);
        initEngine(e);
        e.files.setRoot(dir);
        saveBmp(s, e.files, "a.bmp");
        saveBmp(s, e.files, "m.bmp");
        ensureScreenSurfaces(e);
    }
};

Rig& rig() {
    static Rig r;
    return r;
}

// Draws what was loaded, so that broken sizes and cells would show up as bad memory accesses.
void draw(ImageSurface& img) {
    Surface target;
    target.create(16, 16);
    drawImage(img, target, nullptr, -3, 2, 640, 480);
    TransformedSprite t;
    t.pic = img;
    t.tag = "x";
    t.rotation = 33;
    t.scaleX = 150;
    drawTransformedSprite(t, target, {0, 0, 15, 15}, 640, 480);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Rig& r = rig();
    std::vector<char> rest(reinterpret_cast<const char*>(data) + 1, reinterpret_cast<const char*>(data) + size);
    ImageSurface img;
    switch (data[0] % 4) {
    case 0:
        if (loadBmpMemory(img.dib, data + 1, size - 1)) draw(img);
        break;
    case 1:
    case 2: {
        std::string why;
        img.cellCount = 1 + data[0] / 64;
        if (decodePicture(img, data[0] % 4 == 1 ? "x.jpg" : "x.png", rest, why)) draw(img);
        break;
    }
    default:
        try {
            r.e.gfx = Graphics{};
            ensureScreenSurfaces(r.e);
            loadImageTag(r.e, img, std::string(rest.begin(), rest.end()));
            draw(img);
        } catch (const ScriptError&) {
        }
    }
    return 0;
}
