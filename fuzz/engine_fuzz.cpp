// libFuzzer target for the whole engine, headless: the input is the game's script (0.txt), played
// from the definition block on with a few clicks, keys and dialog answers as the player's input.
// Each run is held to two seconds of virtual and of real time; scripts/fuzz.sh caps the memory.
// The dictionary engine.dict holds the built-in command names and the script's syntax.
#include <cstdint>
#include <string>

#include "fuzz_engine.h"

namespace {

// Enough input to pass a few waits and choices, then dialogs (a wait that meets a dialog's answer
// waits until the time runs out); then the run ends for want of input.
const char* player =
    "click\n"
    "key Return\n"
    "click 320 240\n"
    "wheel -1\n"
    "rclick\n"
    "click\n"
    "key Escape\n"
    "key Down\n"
    "click 10 10\n"
    "wait 100\n"
    "click\n"
    "answer yes\n"
    "text abc\n"
    "answer no\n"
    "text 12\n";

constexpr int64_t maxMs = 2000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzEngine game;
    game.game.put("0.txt", data, size);
    game.play(player, maxMs);
    return 0;
}
