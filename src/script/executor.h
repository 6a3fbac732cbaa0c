// The executor loop: classifies the statement at scriptPos and runs it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Engine;

struct HookLabel {
    std::string label;
    bool active = false;
};

struct ExecState {
    bool defineMode = false;
    bool gameStarted = false;
    bool quitRequested = false;
    bool restartRequested = false;
    bool resetRequested = false;
    bool waitResetRequested = false;
    bool preTextDone = false;
    bool zenkakko = false;
    bool pagetag = false;
    bool englishMode = false;
    bool linepage = false;
    bool linepage2 = false;
    int linepage2Lines = 0;
    std::string currentLabel;
    std::vector<std::string> userCommands;  // defsub names, lower case, in registration order
    HookLabel textgosub, pretextgosub, loadgosub, rgosub;
    // textgosub bookkeeping: a click wait (`@`, kind 0) or page wait (`\`, kind 1) was handed to the
    // textgosub routine; atLineEnd: the `@` stood at the end of its script line. `texec` and
    // `return` finish the wait.
    bool waitPending = false;
    int pendingKind = 0;
    bool atLineEnd = false;
    int readNesting = 0;  // see NestingGuard
};

void executeScript(Engine& e, bool defineMode);
void resetGame(Engine& e);
// Reads the command name at scriptPos (remembered by offset) and runs the command.
void runCommandStatement(Engine& e);
// Shows a text line (or a piece of one) through the text renderer.
void runTextLine(Engine& e);
void registerExecutorCommands(struct CommandTable& t);
