// libFuzzer target for the save-file loader: the input is a save file, loaded into a game that has
// reached its first click wait. A file may load, or end in the broken-save error or a picture the
// game does not have; nothing else.
#include <cstdint>
#include <string>

#include "core/sjis.h"
#include "fuzz_engine.h"
#include "persist/persist.h"

namespace {

struct Rig {
    FuzzEngine game;
    Rig() {
        // Declarations the file's arrays fill, and lines enough for its place in the script.
        std::string script = "*define\ndim ?3[4]\ndim ?4[2][3]\ngame\n*start\nclick\n";
        for (int i = 0; i < 40; ++i) script += "mov %1,1:mov %2,2:テキスト@\n";
        game.game.put("0.txt", utf8ToSjis(script));
        if (game.play("", 60000) != "input-exhausted" || game.e.fatal) {
            std::fprintf(stderr, "saves fuzz: the set-up game did not reach its click wait\n");
            std::abort();
        }
        game.platform.setMaxMs(INT64_MAX);
    }
};

Rig& rig() {
    static Rig r;
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Engine& e = rig().game.e;
    e.saveFiles.write("save1.dat", data, size);
    try {
        loadGame(e, 1);
    } catch (const ScriptError&) {
        // The broken-save error, or a picture the file names that the game does not have.
    }
    return 0;
}
