#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

#include "archive/resources.h"
#include "core/sjis.h"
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
    defineModules(e);
    scanLabels(e);
}

}  // namespace

void runGame(Engine& e) {
    try {
        e.window.debugMode = resourceExists(e, "gthrq.994");
        for (;;) {
            loadGame(e);
            executeScript(e, true);
            if (e.exec.closing) break;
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
            } while (!e.exec.restartRequested && !e.exec.closing);
            if (e.exec.closing) break;
        }
        if (e.exec.exitReason.empty()) e.exec.exitReason = "quit";
    } catch (const ScriptError& err) {
        e.fatal = err;
        e.exec.exitReason = "fatal";
        e.platform.showFatalError(err.caption, err.text);
    }
}

void shutdownEngine(Engine& e) {
    shutdownModules(e);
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
