// System commands: message boxes, starting programs and opening documents, and testfunc.
//
// Starting programs (`winexec`) and opening documents (`shell`) happen only when the player allowed
// it with --allow-exec; otherwise the command does nothing but say so on standard error.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "engine/input_state.h"
#include "core/sjis.h"
#include "script/dispatch.h"
#include "script/reader.h"
#include "script/values.h"
#include "script/variables.h"
#include "engine/engine.h"
#include "window/window.h"

extern char** environ;

namespace {

// Starts argv[0] with the game folder as working folder; -1 when it could not be started.
pid_t startProgram(Engine& e, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!e.options.gameDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, e.options.gameDir.c_str());
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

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
    pid_t pid = startProgram(e, {"/bin/sh", "-c", shown});
    if (pid < 0) {
        std::fprintf(stderr, "velmora: winexec \"%s\" could not be started\n", shown.c_str());
        return;
    }
    if (wait == 0) return;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0 && !e.exec.closing) waitStep(e, 10);
    e.files.invalidate();  // the program may have changed the game folder
}

// shell target: opens a document or address with the desktop's default handler.
void cmdShell(Engine& e) {
    std::string target = sjisToUtf8(readStringArgument(e));
    if (!e.options.allowExec) {
        std::fprintf(stderr, "velmora: shell \"%s\" not opened (start with --allow-exec to allow it)\n", target.c_str());
        return;
    }
    if (startProgram(e, {"xdg-open", target}) < 0)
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
