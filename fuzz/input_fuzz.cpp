// libFuzzer target for the scripted player input of headless runs (--input FILE): the input is read
// as such a file and, when it is understood, played out against the headless platform the way
// the engine's waits and dialogs ask for it, until it runs out or the time limit is reached.
#include <cstdint>
#include <string>

#include "fuzz_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HeadlessPlatform p(fixedWorld());
    std::string error;
    if (!p.loadInput(std::string(reinterpret_cast<const char*>(data), size), error)) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    p.setMaxMs(60000);
    try {
        // Each pass: a click wait that takes what is due, a message box with a choice, a text dialog
        // and a dialog that cannot be cancelled, and some time.
        for (int pass = 0; pass < 10000; ++pass) {
            p.awaitPlayer(AwaitKind::Click);
            Event ev;
            for (int k = 0; k < 64 && p.pollEvent(ev); ++k) {
                int x, y;
                p.pointer(x, y);
                p.keyHeld(ev.key);
            }
            p.sleepMs(16);
            p.messageBox("", "", BoxButtons::YesNo, BoxIcon::Question);
            std::string text;
            p.inputDialog("", "", text);
            PromptSpec spec;
            spec.cancellable = true;
            p.promptDialog(spec, text);
            p.dropPendingClicks();
        }
    } catch (const RunEnd&) {
        // The input ran out, or the time did.
    }
    return 0;
}
