// The message pump: every wait of the engine is a loop over these, so that the window procedure, the
// timer work and the virtual clock of a headless run behave the same everywhere.
#include "window/window.h"

#include "platform/signals.h"

namespace {

constexpr uint32_t timerMs = 30;

void runTimerWork(Engine& e) {
    uint32_t now = e.platform.nowMs();
    if (now - e.lastTimerTick < timerMs) return;
    e.lastTimerTick = now;
    tickModules(e);
}

}  // namespace

bool pumpOnce(Engine& e) {
    if (int signal = stopSignal()) throw RunEnd{"signal", signal};
    runTimerWork(e);
    Event ev;
    if (!e.platform.pollEvent(ev)) return false;
    windowProc(e, ev);
    return true;
}

bool pumpIdle(Engine& e) {
    if (pumpOnce(e)) return true;
    e.platform.sleepMs(5);
    return false;
}

void waitStep(Engine& e, uint32_t ms) {
    if (!pumpOnce(e)) e.platform.sleepMs(ms);
    frameModules(e);
}
