// The window procedure: platform events become the input record, menu commands and requests that the
// waits and the executor read after each pump.
#include "core/sjis.h"
#include "engine/engine.h"
#include "window/window.h"

namespace {

void stopSkipAndAuto(Engine& e) { e.read.skipMode = e.read.autoMode = false; }

// A click handed to `lr_trap_value`: the variable receives it once, then the trap is disarmed.
void giveClickValue(Engine& e, int value) {
    InputState& in = e.input;
    if (in.lrTrapValueVar >= 0) {
        storeUnclamped(e, in.lrTrapValueVar, value);
        in.lrTrapValueVar = -1;
    }
}

// A typed character (the keys that the window system turns into characters).
void character(Engine& e, uint32_t ch) {
    InputState& in = e.input;
    e.read.skipMode = false;
    in.lastMessage = LastMessage::Char;
    in.lastParam = static_cast<int32_t>(ch);
    if (ch == 'n') menuCommand(e, MenuSkip);
    else if (ch == 'd' && e.src.fromTextFiles) openDebugWindow(e);
    else if (ch == ' ') in.leftClicked = true;
    else if (ch == '\r' && !in.getEnter) in.leftClicked = true;
}

// Full screen: the bar shows while the pointer is in the top 20 pixels.
void menuAtTop(Engine& e, int y) {
    WindowState& w = e.window;
    if (!e.platform.isFullscreen() || w.noMenu) return;
    bool hide = y >= 20;
    if (hide == w.menuHidden) return;
    w.menuHidden = hide;
    updateMenuBar(e);
}

void mouseUp(Engine& e, const Event& ev) {
    InputState& in = e.input;
    in.mouseX = ev.x;
    in.mouseY = ev.y;
    if (ev.button == MouseButton::Left) {
        in.leftDown = false;
        in.lastMessage = LastMessage::LeftUp;
        in.lastParam = ev.x;
        in.clickX = ev.x;
        in.clickY = ev.y;
        if (e.read.autoMode || e.read.skipMode) {
            stopSkipAndAuto(e);
            return;
        }
        in.leftClicked = true;
        // A click ends a `v` voice line.
        MusicState& mu = e.sound.music;
        if (mu.waveStopsOnClick) {
            e.sound.mixer->setStream(StreamWave, nullptr);
            mu.waveName.clear();
            mu.waveStopsOnClick = false;
        }
        giveClickValue(e, 1);
    } else if (ev.button == MouseButton::Right) {
        in.lastMessage = LastMessage::RightUp;
        in.lastParam = ev.x;
        in.rightDown = false;
        if (e.read.autoMode || e.read.skipMode) {
            stopSkipAndAuto(e);
            return;
        }
        in.rightClicked = true;
        giveClickValue(e, -1);
    }
}

}  // namespace

void windowProc(Engine& e, const Event& ev) {
    InputState& in = e.input;
    switch (ev.type) {
    case EventType::MouseMove:
        in.lastMessage = LastMessage::MouseMove;
        in.lastParam = ev.x;
        in.mouseX = ev.x;
        in.mouseY = ev.y;
        menuAtTop(e, ev.y);
        break;
    case EventType::MouseDown:
        in.lastMessage = ev.button == MouseButton::Right ? LastMessage::RightDown : LastMessage::LeftDown;
        in.lastParam = ev.x;
        in.mouseX = ev.x;
        in.mouseY = ev.y;
        if (ev.button == MouseButton::Right) in.rightDown = true;
        if (ev.button == MouseButton::Left) in.leftDown = true;
        break;
    case EventType::MouseUp:
        mouseUp(e, ev);
        break;
    case EventType::Wheel:
        in.lastMessage = LastMessage::Wheel;
        in.lastParam = ev.wheel;
        break;
    case EventType::KeyDown:
        in.lastMessage = LastMessage::KeyDown;
        if (ev.key == KeyReturn) {
            in.returnDown = true;
            character(e, '\r');
        } else if (ev.key == KeySpace || (ev.key >= 'a' && ev.key <= 'z') || (ev.key >= '0' && ev.key <= '9')) {
            // With Ctrl or Alt held a key types no character (Ctrl skips; Alt is the menu's).
            if (!e.platform.keyHeld(KeyControl) && !e.platform.keyHeld(KeyAlt)) character(e, static_cast<uint32_t>(ev.key));
        }
        break;
    case EventType::KeyUp:
        in.lastMessage = LastMessage::KeyUp;
        if (ev.key == KeyReturn) in.returnDown = false;
        if (ev.key == KeyAlt && e.platform.isFullscreen() && e.window.menuHidden && !e.window.noMenu) {
            e.window.menuHidden = false;
            updateMenuBar(e);
        }
        break;
    case EventType::Char:
        // Keys with a key code arrive as KeyDown; this is text typed through an input method.
        if (ev.ch >= 0x80) {
            e.read.skipMode = false;
            in.lastMessage = LastMessage::Char;
            in.lastParam = static_cast<int32_t>(ev.ch);
        }
        break;
    case EventType::Quit:
        in.lastMessage = LastMessage::Other;
        requestClose(e);
        break;
    case EventType::Menu:
        in.lastMessage = LastMessage::Menu;
        menuCommand(e, ev.menuId);
        break;
    case EventType::DebugClosed:
        closeDebugWindow(e);
        break;
    default:
        break;
    }
}

bool requestClose(Engine& e) {
    if (e.exec.closing) return true;
    if (!e.window.closeWithoutConfirmation &&
        showMessage(e, sj("終了確認"), sj("終了しますか？"), BoxButtons::YesNo, BoxIcon::Question) != BoxAnswer::Yes)
        return false;
    e.exec.closing = true;
    e.exec.quitRequested = true;
    if (e.exec.exitReason.empty()) e.exec.exitReason = "quit";
    return true;
}

void switchFullscreen(Engine& e, bool on) {
    WindowState& w = e.window;
    if (e.platform.isFullscreen() == on) return;
    // A playing movie waits while the display changes, and goes on where it was.
    holdMovie(e, true);
    e.platform.setFullscreen(on);
    holdMovie(e, false);
    if (e.platform.isFullscreen() != on) return;  // the display refused: stay as we were
    w.menuHidden = on;
    updateMenuBar(e);
    presentToWindow(e, e.screen.displaySurface, {0, 0, e.screen.screenWidth - 1, e.screen.screenHeight - 1});
}
