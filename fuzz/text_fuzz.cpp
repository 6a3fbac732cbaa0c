// libFuzzer target for the text renderer: arbitrary bytes handed to displayText in a headless engine
// that has just started a game (on the smallest screen, so that each run is quick). The first byte picks the message window the game set up (bits 0-1)
// and whether the text is shown at once or character by character (bit 2); the rest is the
// display string. A few clicks let the string's waits pass; then the run ends for want of input.
#include <cstdint>
#include <string>

#include "core/sjis.h"
#include "fuzz_engine.h"
#include "text/text.h"

namespace {

const char* windows[] = {
    // The built-in window.
    "",
    // A horizontal window of five lines with automatic waits, ruby and indented wraps.
    "setwindow 10,150,14,4,16,16,0,4,0,1,1,#404040,5,145,314,235\n"
    "clickstr \"。、\",1\n"
    "rubyon\n",
    // Vertical writing in a narrow window, ruby only for strings with ruby, no kinsoku.
    "setwindow 20,10,6,8,16,16,2,2,5,0,0,#000000,10,5,200,230\n"
    "tateyoko 1\n"
    "rubyon2 8,8\n"
    "kinsoku off\n"
    "linkcolor #ff0000,#00ff00\n",
    // English mode, a one-line window, and waits handed to a textgosub routine.
    "setwindow 4,216,20,1,12,16,0,0,0,1,0,#202020,0,210,319,239\n"
    "english\n"
    "textgosub *wait\n",
};

std::string game(int window, bool instant) {
    return std::string(";mode320\n*define\n") + windows[window] + "game\n*start\n" + (instant ? "textspeed 0\n" : "textspeed 3\n") +
           "indent 1\nmov %1,12:mov $1,\"名前\"\nclick\nend\n*wait\nreturn\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FuzzEngine g;
    g.game.put("0.txt", utf8ToSjis(game(data[0] & 3, data[0] & 4)));
    // The game stops at its `click`, with nothing to answer it: the window is set up and shown.
    if (g.play("", 2000) != "input-exhausted" || g.e.fatal) {
        std::fprintf(stderr, "text fuzz: the set-up game did not reach its click wait\n");
        std::abort();
    }
    std::string error;
    g.platform.loadInput("click\nclick\nkey Return\nclick\nrclick\nclick\nclick\n", error);
    try {
        displayText(g.e, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    } catch (const ScriptError&) {
        // A broken display string is a script error (colour codes, wrapping off the window…).
    } catch (const RunEnd&) {
        // The clicks ran out, or the time did.
    }
    return 0;
}
