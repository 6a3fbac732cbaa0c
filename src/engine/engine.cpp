// Message boxes, and the walks over the module table.
#include "engine/engine.h"

BoxAnswer showMessage(Engine& e, const std::string& caption, const std::string& text, BoxButtons buttons,
                      BoxIcon icon) {
    e.messages.push_back({caption, text});
    return e.platform.messageBox(caption, text, buttons, icon);
}

void presentToWindow(Engine& e, const Surface& s, const Rect& r) {
    Surface& w = e.screen.windowPicture;
    if (w.width != e.screen.screenWidth || w.height != e.screen.screenHeight)
        w.create(e.screen.screenWidth, e.screen.screenHeight);
    if (&s != &w) copyRect(s, w, r);
    e.platform.present(s, r);
}

void defineModules(Engine& e) {
    for (const Module* m : e.modules)
        if (m->define) m->define(e);
}

void resetModules(Engine& e) {
    for (const Module* m : e.modules)
        if (m->reset) m->reset(e);
}

void tickModules(Engine& e) {
    for (const Module* m : e.modules)
        if (m->tick) m->tick(e);
}

void frameModules(Engine& e) {
    for (const Module* m : e.modules)
        if (m->frame) m->frame(e);
}

void shutdownModules(Engine& e) {
    for (const Module* m : e.modules)
        if (m->shutdown) m->shutdown(e);
}
