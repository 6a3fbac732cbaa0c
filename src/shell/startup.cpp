#include <new>
#include <stdexcept>

#include "archive/resources.h"
#include "core/sjis.h"
#include "platform/game_files.h"
#include "platform/memory_budget.h"
#include "platform/system_files.h"
#include "persist/persist.h"
#include "script/reader.h"
#include "engine/engine.h"
#include "shell/shell.h"
#include "window/window.h"
#include "script/decode_cache.h"
#include "script/executor.h"
#include "script/labels.h"

void initEngine(Engine& e) {
    e.modules = engineModules();
    for (const Module* m : e.modules)
        if (m->open) m->open(e);
    e.screen.displaySurface.create(e.screen.screenWidth, e.screen.screenHeight);
}

namespace {

// A start of the definition section: the script, the screen its first line asks for, every
// module's fresh state, the labels.
void loadGame(Engine& e) {
    ScriptLoad load = loadScript(e.src, e.files);
    if (load.tooLarge)
        fatalSjis(e, sj("エラー"),
                  sj("スクリプトが大きすぎます（") + std::to_string(load.size) + sj("バイト、最大") +
                      std::to_string(maxScriptBytes >> 20) + sj("MB）。"));
    clearDecodeCache(e);
    e.debug.lines = LineIndex{};  // the debug window places statements in the script just loaded
    FirstLineOptions o = readFirstLineOptions(e.src, e.screen.screenWidth);
    if (o.screenWidth) {
        e.screen.screenWidth = o.screenWidth;
        e.screen.screenHeight = o.screenHeight;
    }
    if (o.globalBorder >= 0) e.vars.globalBorder = o.globalBorder;
    e.platform.setScreenSize(e.screen.screenWidth, e.screen.screenHeight);
    e.screen.displaySurface.create(e.screen.screenWidth, e.screen.screenHeight);
    defineModules(e);
    scanLabels(e);
}

// Ends the run with a fatal error: kept in e.fatal and shown. After `errorsave` the game of the last
// page start is saved in slot 999 first.
void endWithFatalError(Engine& e, const ScriptError& err) {
    if (e.saves.errorSave) {
        e.saves.errorSave = false;  // a second error (in the save itself) does not save again
        try {
            saveGame(e, 999);
        } catch (...) {
            // The save failed as badly as the game: the error report comes first.
        }
    }
    e.fatal = err;
    e.exec.exitReason = "fatal";
    if (e.sound.stopAll) e.sound.stopAll(e);  // no music under the error box
    e.platform.showFatalError(err.caption, err.text);
}

// The same with the report built at the current script position (caption and message Shift-JIS), or
// the message alone when even that fails for want of memory.
void endWithFatalError(Engine& e, const std::string& caption, const std::string& message) {
    ScriptError err;
    try {
        err = scriptErrorReport(e, caption, message);
    } catch (const std::exception&) {
        // No memory even for the report's context: the message alone.
        err = ScriptError{};
        err.caption = caption;
        err.text = message;
    }
    endWithFatalError(e, err);
}

}  // namespace

void runGame(Engine& e) {
    try {
        e.window.debugMode = resourceExists(e, "gthrq.994");
        e.debug.placeTitle = e.window.debugMode;
        for (;;) {
            loadGame(e);
            executeScript(e, true);
            if (e.exec.closing) break;
            afterDefinitionSection(e);
            updateMenuBar(e);
            e.platform.setSmoothScaling(e.window.smoothScaling);
            if (e.options.startFullscreen) menuCommand(e, MenuFull);
            e.platform.showWindow();
            presentToWindow(e, e.screen.displaySurface, {0, 0, e.screen.screenWidth - 1, e.screen.screenHeight - 1});
            e.platform.sleepMs(500);
            do {
                resetGame(e);
                e.platform.sleepMs(5);
                executeScript(e, false);
            } while (!e.exec.restartRequested && !e.exec.closing);
            if (e.exec.closing) break;
        }
        if (e.exec.exitReason.empty()) e.exec.exitReason = "quit";
    } catch (const ScriptError& err) {
        endWithFatalError(e, err);
    } catch (const MemoryBudgetExceeded& over) {
        endWithFatalError(e, sj("実行時エラー"),
                          sj("メモリの使用量が上限を超えます（最大") + std::to_string(over.budget() >> 20) + sj("MB）。"));
    } catch (const std::bad_alloc&) {
        endWithFatalError(e, sj("実行時エラー"), sj("メモリが足りません。"));
    } catch (const std::length_error&) {
        endWithFatalError(e, sj("実行時エラー"), sj("メモリが足りません。"));
    }
}

void shutdownEngine(Engine& e) {
    shutdownModules(e);
    if (!e.tempDir.empty()) removeTree(e.tempDir);
    e.tempDir.clear();
}
