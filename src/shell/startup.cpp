#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

#include "archive/resources.h"
#include "platform/sjis.h"
#include "script/reader.h"
#include "shell/engine.h"
#include "shell/shell.h"

void initEngine(Engine& e) {
    registerAllCommands(e.commands);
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

int acquireInstanceLock(const std::string& saveDir) {
    std::string path = saveDir + "/velmora.lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return -2;  // a read-only folder: nothing to guard with, run anyway
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string makeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/velmora-XXXXXX";
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl;
}

namespace {
int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }
}  // namespace

void removeTree(const std::string& dir) { nftw(dir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }
