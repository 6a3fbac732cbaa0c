// The message pump: every wait of the engine is a loop over these, so that the window procedure, the
// timer work and the virtual clock of a headless run behave the same everywhere.
#include "window/window.h"

#include <algorithm>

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

std::optional<uint32_t> sooner(std::optional<uint32_t> a, std::optional<uint32_t> b, uint32_t now) {
    if (!a) return b;
    if (!b) return a;
    return static_cast<int32_t>(*a - now) <= static_cast<int32_t>(*b - now) ? a : b;
}

void idle(Engine& e, std::optional<uint32_t> dueAt) {
    runTimerWork(e);  // waits that take the events themselves still get their timer ticks
    uint32_t now = e.platform.nowMs();
    uint32_t due = *sooner(sooner(dueAt, e.gfx.nextAnimationAt, now), e.lastTimerTick + timerMs, now);
    int32_t left = static_cast<int32_t>(due - now);
    // Never shorter than the 5 ms a wait used to poll at, so a picture animated without delay does not
    // take the whole processor.
    e.platform.idleMs(static_cast<uint32_t>(std::clamp<int32_t>(left, 5, static_cast<int32_t>(timerMs))));
}

bool pumpIdle(Engine& e, std::optional<uint32_t> dueAt) {
    if (pumpOnce(e)) return true;
    idle(e, dueAt);
    return false;
}

void waitStep(Engine& e, uint32_t ms) {
    if (!pumpOnce(e)) e.platform.sleepMs(ms);
    frameModules(e);
}
