// The one wait loop of the engine and the click wait built on it.
#include "input/input_state.h"
#include "input/traps.h"
#include "script/labels.h"
#include "shell/engine.h"

bool pumpOnce(Engine& e) {
    Event ev;
    if (!e.platform.pollEvent(ev)) return false;
    InputState& in = e.input;
    switch (ev.type) {
    case EventType::MouseMove:
        in.pointerX = ev.x;
        in.pointerY = ev.y;
        break;
    case EventType::MouseUp:
        in.pointerX = in.clickX = ev.x;
        in.pointerY = in.clickY = ev.y;
        if (ev.button == MouseButton::Left) in.leftClicked = true;
        if (ev.button == MouseButton::Right) in.rightClicked = true;
        break;
    case EventType::Wheel:
        in.wheel += ev.wheel;
        break;
    case EventType::KeyDown:
        in.lastKey = ev.key;
        break;
    case EventType::Char:
        in.lastChar = ev.ch;
        break;
    case EventType::Quit:
        if (e.platform.messageBox(e.closingCaption, e.closingQuestion, BoxButtons::YesNo, BoxIcon::Question) ==
            BoxAnswer::Yes) {
            e.closing = true;
            e.exec.quitRequested = true;
        }
        break;
    default:
        break;
    }
    return true;
}

void waitStep(Engine& e, uint32_t ms) {
    if (!pumpOnce(e)) e.platform.sleepMs(ms);
    animationTick(e);
}

void clickWait(Engine& e, bool pageWait) {
    InputState& in = e.input;
    in.leftClicked = in.rightClicked = false;
    in.lastKey = 0;
    e.platform.awaitPlayer(pageWait ? AwaitKind::Page : AwaitKind::Click);
    while (!e.closing && !e.exec.resetRequested && !e.exec.waitResetRequested) {
        waitStep(e);
        if (in.leftClicked || in.lastKey == KeyReturn || in.lastKey == KeySpace) break;
        if (e.platform.keyHeld(KeyControl)) break;
    }
    in.leftClicked = in.rightClicked = false;
    in.lastKey = 0;
}

void pollTraps(Engine& e) {
    Traps& t = e.traps;
    InputState& in = e.input;
    if (t.timerArmed) {
        if (!t.timerLabel.empty() && e.platform.nowMs() >= t.timerDeadline) {
            if (t.timerState == TrapState::Stopped) {
                t.timerState = TrapState::FiredWhileStopped;
            } else if (t.timerState == TrapState::Armed) {
                std::string label = t.timerLabel;
                t.timerLabel.clear();
                jumpToLabel(e, label);
            }
        }
        return;
    }
    if (t.clickLabel.empty()) return;
    pumpOnce(e);
    bool right = t.clickKind == ClickTrapKind::Right;
    bool fire = (t.clickKind == ClickTrapKind::Skip && e.skipMode) || (in.leftClicked && !right) ||
                (in.rightClicked && (right || t.clickKind == ClickTrapKind::LeftRight));
    if (!fire) return;
    if (t.clickState == TrapState::Stopped) {
        t.clickState = TrapState::FiredWhileStopped;
        in.leftClicked = in.rightClicked = false;
    } else if (t.clickState == TrapState::Armed) {
        std::string label = t.clickLabel;
        t.clickLabel.clear();
        in.leftClicked = in.rightClicked = false;
        jumpToLabel(e, label);
    }
}
