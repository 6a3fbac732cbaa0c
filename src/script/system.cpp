// System commands: message boxes, starting programs and opening documents, and testfunc.
//
// Starting programs (`winexec`) and opening documents (`shell`) happen only when the player allowed
// it with --allow-exec; otherwise the command does nothing but say so on standard error.
#include <cstdio>
#include <memory>

#include "engine/input_state.h"
#include "core/sjis.h"
#include "platform/programs.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/values.h"
#include "script/variables.h"
#include "engine/engine.h"
#include "window/window.h"

namespace {

// winexec command,wait: runs the command line through the shell in the game folder. With wait not
// 0 the game waits (pumping events) until the program has ended or the player quits.
void cmdWinexec(Engine& e) {
    std::string command = readStringArgument(e);
    expectComma(e);
    int32_t wait = readNumericArgument(e);
    std::string shown = sjisToUtf8(command);
    if (!e.options.allowExec) {
        std::fprintf(stderr, "velmora: winexec \"%s\" not run (start with --allow-exec to allow programs)\n", shown.c_str());
        return;
    }
    if (e.sound.stopAll) e.sound.stopAll(e);  // the program takes the stage: music and sounds stop
    std::unique_ptr<StartedProgram> program = startCommandLine(shown, e.options.gameDir);
    if (!program) {
        std::fprintf(stderr, "velmora: winexec \"%s\" could not be started\n", shown.c_str());
        return;
    }
    if (wait == 0) return;
    while (!program->finished() && !e.exec.closing) waitStep(e, 10);
    e.files.invalidate();  // the program may have changed the game and save folders
    e.saveFiles.invalidate();
}

// shell target: opens a document or address with the desktop's default handler.
void cmdShell(Engine& e) {
    std::string target = sjisToUtf8(readStringArgument(e));
    if (!e.options.allowExec) {
        std::fprintf(stderr, "velmora: shell \"%s\" not opened (start with --allow-exec to allow it)\n", target.c_str());
        return;
    }
    if (!openDocument(target, e.options.gameDir))
        std::fprintf(stderr, "velmora: shell \"%s\" could not be opened\n", target.c_str());
}

void cmdMesbox(Engine& e) {
    std::string text = readStringArgument(e);
    expectComma(e);
    std::string caption = readStringArgument(e);
    showMessage(e, caption, text, BoxButtons::Ok, BoxIcon::None);
}

// yesnobox / okcancelbox %v,text,caption: 1 for Yes / OK, 0 otherwise; not clamped.
void askPlayer(Engine& e, const char* message, BoxButtons buttons) {
    int32_t v = readNumberVariable(e, message);
    expectComma(e);
    std::string text = readStringArgument(e);
    expectComma(e);
    std::string caption = readStringArgument(e);
    BoxAnswer a = showMessage(e, caption, text, buttons, BoxIcon::Question);
    storeUnclamped(e, v, (a == BoxAnswer::Yes || a == BoxAnswer::Ok) ? 1 : 0);
}

void cmdYesnobox(Engine& e) { askPlayer(e, "yesnoboxの引数は数字変数です。", BoxButtons::YesNo); }
void cmdOkcancelbox(Engine& e) { askPlayer(e, "okcancelboxの引数は数字変数です。", BoxButtons::OkCancel); }

// An author's probe: ends the game with a box showing two numbers as text and caption.
void cmdTestfunc(Engine& e) {
    std::string numbers = std::to_string(e.values.testNumbers[0]) + " " + std::to_string(e.values.testNumbers[1]);
    fatalSjis(e, numbers, numbers);
}

}  // namespace

void registerSystemCommands(CommandTable& t) {
    t.add("winexec", cmdWinexec);
    t.add("shell", cmdShell);
    t.add("mesbox", cmdMesbox);
    t.add("yesnobox", cmdYesnobox);
    t.add("okcancelbox", cmdOkcancelbox);
    t.add("testfunc", cmdTestfunc);
}
