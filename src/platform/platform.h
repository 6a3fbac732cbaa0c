// The only way the engine reaches the outside world: events, time, the screen, dialogs.
// Two backends implement it: sdl/ (a real window) and headless/ (virtual clock, scripted input).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/rect.h"
#include "platform/wall_clock.h"

struct Surface;

// Ends a run from inside a wait: the scripted input ran out, the time limit was reached (headless), or
// a stop signal arrived.
struct RunEnd {
    std::string reason;  // "input-exhausted", "time-limit" or "signal"
    int signal = 0;      // the signal's number when reason is "signal"
};


// DebugClosed: the author closed the debug window by its close box.
enum class EventType { None, MouseMove, MouseDown, MouseUp, Wheel, KeyDown, KeyUp, Char, Quit, Menu, DebugClosed };
enum class MouseButton { Left, Right, Middle };

// Key codes: printable keys use their lower-case ASCII code; the rest are named here.
enum Key : int {
    KeyNone = 0, KeyTab = 9, KeyReturn = 13, KeyEscape = 27, KeySpace = 32,
    KeyUp = 256, KeyDown, KeyLeft, KeyRight, KeyPageUp, KeyPageDown, KeyInsert, KeyDelete, KeyHome, KeyEnd,
    KeyF1, KeyF2, KeyF3, KeyF4, KeyF5, KeyF6, KeyF7, KeyF8, KeyF9, KeyF10, KeyF11, KeyF12,
    KeyControl, KeyShift, KeyAlt,
};

struct Event {
    EventType type = EventType::None;
    int x = 0, y = 0;                       // pointer position in screen pixels
    MouseButton button = MouseButton::Left;
    int wheel = 0;                          // > 0: away from the player
    int key = KeyNone;
    uint32_t ch = 0;                        // Char: the character as Shift-JIS (one or two bytes)
    int menuId = 0;
};

// What a wait of the engine is waiting for; the headless backend hands over scripted input then.
enum class AwaitKind { Click, Page, Choice, Button, Backlog, SystemMenu, Confirm, MessageBox, InputDialog, TextField, Other };

// One item of the menu bar: a command (id) or a submenu (items). Captions are Shift-JIS.
struct MenuEntry {
    std::string caption;
    int id = 0;
    bool checked = false;
    bool submenu = false;
    std::vector<MenuEntry> items;
};

// One slider of a settings dialog; `inverted` puts max at the top (volumes are attenuations).
struct Slider {
    std::string label;  // Shift-JIS
    int min = 0, max = 100, value = 0;
    bool enabled = true;
    bool inverted = false;
};

// A game controller: axes -100..100, buttons 0 or 128.
struct GamepadState {
    int x = 0, y = 0;
    int buttons[8] = {};
};

// An input dialog: a prompt, an edit field and OK (and Cancel when allowed). Sizes in pixels, 0: default.
struct PromptSpec {
    std::string caption, prompt;  // Shift-JIS
    bool cancellable = true;
    int dialogWidth = 0, dialogHeight = 0, fieldWidth = 0, fieldHeight = 0;
};

// The inline edit field of `textfield` over the game picture (screen pixels) and how it ended.
struct TextFieldSpec {
    Rect rect;
    int fontHeight = 16, fontWidth = 0;
};
enum class FieldEnd { Enter, Tab, Escape };

// A colour mouse cursor: RGBA pixels, rows from the top, and the hot spot (the pixel that points).
struct CursorImage {
    int width = 0, height = 0;
    int hotX = 0, hotY = 0;
    std::vector<uint8_t> rgba;
};

// What the audio output pulls: `frames` interleaved stereo 16-bit frames at 44.1 kHz. The window
// build calls it from its audio thread, the headless build as virtual time passes.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual void pull(int16_t* out, int frames) = 0;
};

enum class BoxButtons { Ok, OkCancel, YesNo, RetryCancel };
enum class BoxIcon { None, Info, Warning, Error, Question };
enum class BoxAnswer { Ok, Cancel, Yes, No, Retry };

class Platform {
public:
    virtual ~Platform() = default;

    virtual bool pollEvent(Event& ev) = 0;
    virtual uint32_t nowMs() = 0;
    virtual void sleepMs(uint32_t ms) = 0;
    // Waits for the player: returns when an event arrives, or after ms at the latest. A waiting game
    // sleeps here until its next piece of work is due instead of polling.
    virtual void idleMs(uint32_t ms) { sleepMs(ms); }
    // Called now and then while the script runs without waiting. Headless: one virtual millisecond.
    virtual void busyTick() {}
    // Called once when a wait that ends on the player's input begins.
    virtual void awaitPlayer(AwaitKind kind) = 0;
    // The local date and time on the wall clock. Headless: the starting date advanced by the virtual
    // clock, so a run that starts at a fixed date reads the same dates every time.
    virtual LocalTime localTime() = 0;
    // The seed of every pseudo-random choice the engine makes; one value for the whole run.
    virtual uint32_t randomSeed() const = 0;

    virtual void setScreenSize(int width, int height) = 0;
    virtual void present(const Surface& screen, const Rect& dirty) = 0;
    virtual void showWindow() = 0;
    virtual void setTitle(const std::string& sjis) = 0;
    virtual void setFullscreen(bool on) = 0;
    virtual bool isFullscreen() const = 0;
    virtual void windowSize(int& width, int& height) const = 0;

    virtual bool keyHeld(int key) const = 0;  // KeyControl, KeyAlt, KeyShift, KeyReturn
    virtual void pointer(int& x, int& y) const = 0;

    // Texts in Shift-JIS; the backend converts at its edge.
    virtual BoxAnswer messageBox(const std::string& caption, const std::string& text, BoxButtons buttons, BoxIcon icon) = 0;
    // The fatal error report; the run ends after it.
    virtual void showFatalError(const std::string& caption, const std::string& text) = 0;
    // Returns false when the player cancelled.
    virtual bool inputDialog(const std::string& caption, const std::string& prompt, std::string& text) = 0;
    // The input dialog with its sizes; returns false when the player cancelled or closed it.
    virtual bool promptDialog(const PromptSpec& spec, std::string& text) {
        return inputDialog(spec.caption, spec.prompt, text);
    }
    // Edits text in a field at spec.rect until Enter, Tab or Escape on an empty field.
    virtual FieldEnd textField(const TextFieldSpec& spec, std::string& text) {
        (void)spec;
        if (inputDialog("", "", text)) return FieldEnd::Enter;
        text.clear();  // Escape ends the field once it is empty
        return FieldEnd::Escape;
    }

    // The menu bar: drawn above the picture (windowed) or over its top edge (full screen) while shown.
    // A chosen item comes back as an Event of type Menu.
    virtual void setMenuBar(const std::vector<MenuEntry>& bar, bool shown) { (void)bar; (void)shown; }
    // Crisp (nearest pixel) or smooth scaling when the window is larger than the screen.
    virtual void setSmoothScaling(bool smooth) { (void)smooth; }
    // A modal dialog of sliders; `changed` runs whenever a slider moves. Returns false on cancel.
    virtual bool sliderDialog(const std::string& caption, std::vector<Slider>& sliders,
                              const std::function<void(const std::vector<Slider>&)>& changed) {
        (void)caption; (void)sliders; (void)changed;
        return true;
    }
    // A modal dialog choosing one of `items`; returns false on cancel.
    virtual bool choiceDialog(const std::string& caption, const std::vector<std::string>& items, int& selected) {
        (void)caption; (void)items; (void)selected;
        return false;
    }
    // The save or load dialog: the slots' lines in a list, its OK button captioned okText. Returns
    // false on cancel; else `selected` is the chosen line.
    virtual bool slotDialog(const std::string& caption, const std::string& okText,
                            const std::vector<std::string>& items, int& selected) {
        (void)okText;
        return choiceDialog(caption, items, selected);
    }
    // The answer the scripted input gives an in-game confirmation now (headless); false when none.
    virtual bool scriptedAnswer(BoxAnswer& answer) { (void)answer; return false; }
    // Drops button releases and typed characters that are waiting in the queue.
    virtual void dropPendingClicks() {}
    // Moves the pointer to a screen pixel.
    virtual void warpPointer(int x, int y) { (void)x; (void)y; }
    virtual void minimizeWindow() {}
    // The window's mouse cursor: the picture, or the standard arrow when null.
    virtual void setCursor(const CursorImage* image) = 0;
    // Starts pulling the engine's mixer (null: stop pulling; the output plays silence).
    virtual void startAudio(AudioSource* source) { (void)source; }
    // How many of the frames pulled from the audio source the sound card has played by now (those
    // handed to it less what its buffer still holds); false when no sound card plays them (headless,
    // or no device), so that the platform clock is the only clock.
    virtual bool audioPlayedFrames(uint64_t& frames) { (void)frames; return false; }
    // The author's debug window, a second window placed below the main one: a text field (Shift-JIS)
    // and the "ステップ実行" check box, which starts unticked each time the window opens. Its close
    // box comes back as an Event of type DebugClosed.
    virtual void showDebugWindow(bool open) { (void)open; }
    virtual void setDebugText(const std::string& sjis) { (void)sjis; }
    virtual bool debugStepTicked() { return false; }
    // The first game controller; false when none is attached.
    virtual bool readGamepad(GamepadState& state) { (void)state; return false; }
};
