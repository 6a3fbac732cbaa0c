// Executor and text-line switches: game, definereset, zenkakko, pagetag, mode_ext, swf.
#include "script/dispatch.h"
#include "script/executor.h"
#include "engine/engine.h"

namespace {

// Runs the script commands that only set executor state. game marks the game as started, resets
// the page font to the window's default font and then hands over to startGame. The other commands
// raise their flag, and mode_ext and swf are accepted but do nothing.
void cmdGame(Engine& e) {
    e.exec.gameStarted = true;
    e.text.window.pageFont = e.text.window.defaultFont;
    e.commands.startGame(e);
}
void cmdDefinereset(Engine& e) { e.exec.restartRequested = true; }
void cmdZenkakko(Engine& e) { e.exec.zenkakko = true; }
void cmdPagetag(Engine& e) { e.exec.pagetag = true; }
void cmdNothing(Engine&) {}

}  // namespace

void registerExecutorCommands(CommandTable& t) {
    t.add("game", cmdGame);
    t.add("definereset", cmdDefinereset);
    t.add("zenkakko", cmdZenkakko);
    t.add("pagetag", cmdPagetag);
    t.add("mode_ext", cmdNothing);
    t.add("swf", cmdNothing);
}
