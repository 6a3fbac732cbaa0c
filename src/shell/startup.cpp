#include "archive/resources.h"
#include "platform/sjis.h"
#include "platform/system_files.h"
#include "script/reader.h"
#include "shell/engine.h"
#include "shell/shell.h"

void initEngine(Engine& e) {
    registerAllCommands(e.commands);
    e.values.randomState = e.platform.randomSeed();
    setArchiveExportEngine(&e);
    e.screen.displaySurface.create(e.screen.screenWidth, e.screen.screenHeight);
}

namespace {

// Steps 1-7 of a start of the definition section: fresh state, the script, the screen, the labels.
void loadGame(Engine& e) {
    resetDefinitions(e.vars);
    e.exec = ExecState{};
    e.stack.depth = 0;
    e.labels.log.clear();
    e.archives.plugins.clear();
    buildDefaultMenu(e.window);
    loadScript(e.src, e.files);
    clearDecodeCache(e);
    FirstLineOptions o = readFirstLineOptions(e.src, e.screen.screenWidth);
    if (o.screenWidth) {
        e.screen.screenWidth = o.screenWidth;
        e.screen.screenHeight = o.screenHeight;
    }
    if (o.globalBorder >= 0) e.vars.globalBorder = o.globalBorder;
    e.platform.setScreenSize(e.screen.screenWidth, e.screen.screenHeight);
    e.screen.displaySurface.create(e.screen.screenWidth, e.screen.screenHeight);
    ensureScreenSurfaces(e);
    clearAllVariables(e.vars);
    initTextTables(e);
    scanLabels(e);
}

}  // namespace

void runGame(Engine& e) {
    try {
        e.window.debugMode = resourceExists(e, "gthrq.994");
        for (;;) {
            loadGame(e);
            executeScript(e, true);
            if (e.closing) break;
            updateMenuBar(e);
            e.platform.setSmoothScaling(e.window.smoothScaling);
            if (e.options.startFullscreen) menuCommand(e, MenuFull);
            e.platform.showWindow();
            e.platform.present(e.screen.displaySurface, {0, 0, e.screen.screenWidth - 1, e.screen.screenHeight - 1});
            e.platform.sleepMs(500);
            do {
                resetGame(e);
                e.platform.sleepMs(5);
                executeScript(e, false);
            } while (!e.exec.restartRequested && !e.closing);
            if (e.closing) break;
        }
        if (e.exitReason.empty()) e.exitReason = "quit";
    } catch (const ScriptError& err) {
        e.fatal = err;
        e.exitReason = "fatal";
        e.platform.showFatalError(err.caption, err.text);
    }
}

void shutdownEngine(Engine& e) {
    closeCsvChannel(e);
    setArchiveExportEngine(nullptr);
    if (!e.tempDir.empty()) removeTree(e.tempDir);
    e.tempDir.clear();
}
