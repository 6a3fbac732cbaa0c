// velmora [options] [GAME_DIR]: parses the command line, picks a backend and runs the game.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/game_files.h"
#include "platform/headless/headless.h"
#include "platform/memory_budget.h"
#include "platform/png_write.h"
#include "platform/save_folder.h"
#include "platform/signals.h"
#include "platform/sdl/sdl_platform.h"
#include "core/sjis.h"
#include "engine/engine.h"
#include "platform/system_files.h"
#include "platform/wall_clock.h"
#include "shell/shell.h"
#include "sound/sound.h"

#ifndef VELMORA_VERSION
// Used only when the build defines no VELMORA_VERSION; --version prints it after "velmora ".
#define VELMORA_VERSION "0.1.0"
#endif
#ifndef VELMORA_DEMO_DIR
// Used when no game folder is named and bundledDemoFolder finds no installed demo. A relative
// value is made absolute later in play, against the current directory at start-up.
#define VELMORA_DEMO_DIR "games/demo"
#endif
#ifndef VELMORA_DATA_FROM_BINARY
// Handed to installedDataFolder; the demo is then looked for in the "demo" subfolder of the folder
// it returns.
#define VELMORA_DATA_FROM_BINARY "../share/velmora"
#endif

namespace {

// Printed on stdout by --help or -h. The exit statuses listed at the end are the ones that
// usageError, play and exitStatus return.
const char* usage =
    "usage: velmora [options] [GAME_DIR]\n"
    "Plays the game in GAME_DIR (without it, the bundled demo game).\n"
    "\n"
    "  --headless          no window and no audio device; a virtual clock\n"
    "  --input FILE        scripted player input (headless only)\n"
    "  --dump FILE         write the engine state as JSON when the run ends\n"
    "  --screenshot FILE   write the screen as a PNG when the run ends\n"
    "  --audio-out FILE    headless: write the mixed audio output as a WAV file\n"
    "  --max-ms N          headless: end the run after N ms of virtual or real time (default\n"
    "                      3600000)\n"
    "  --max-memory MB     the most memory the engine may use, in megabytes (default 2048); a game\n"
    "                      that needs more stops with a fatal error\n"
    "  --save-dir DIR      where saves and other written files go (default: the game folder;\n"
    "                      for the bundled demo or a game folder that cannot be written,\n"
    "                      $XDG_DATA_HOME/velmora/GAME, else ~/.local/share/velmora/GAME)\n"
    "  --fullscreen        start full screen\n"
    "  --window            start windowed\n"
    "  --allow-exec        let scripts start programs and open documents\n"
    "  --allow-plugins     let scripts load plug-in libraries from the game folder\n"
    "  --seed N            the seed of rnd and of every other pseudo-random choice (headless\n"
    "                      default: a fixed seed, so runs repeat; in a window the default comes\n"
    "                      from the clock); N from 0 to 4294967295\n"
    "  --date YYYY-MM-DDTHH:MM:SS\n"
    "                      the local date and time at which the clock starts (headless; default\n"
    "                      the real date); in a window it sets the starting wall clock, which then\n"
    "                      advances in real time\n"
    "  --list-commands     print the names of the built-in commands and exit\n"
    "  --version           print the version and exit\n"
    "  --help              print this help and exit\n"
    "\n"
    "Exit status: 0 the game ended, 1 a fatal script error, 2 a usage or start-up error,\n"
    "3 the --max-ms limit was reached, 128 + N the signal N (SIGINT, SIGTERM, SIGHUP).\n";

// Holds everything parse gathers before play runs: the engine options that play copies into the
// engine, the world start passed to the platform, and the settings that main and play act on
// themselves.
struct CommandLine {
    // parse always fills gameDir, with the named folder or the bundled demo. saveDir stays empty
    // unless --save-dir is given, and play takes an empty saveDir as "choose one".
    Options engine;
    // Passed to HeadlessPlatform or makeSdlPlatform; carries the seed from --seed and the date
    // from --date.
    WorldStart world;
    bool headless = false;
    std::string input, dump, screenshot, audioOut;
    // Milliseconds, kept positive by parse. It reaches only the headless platform, through
    // setMaxMs.
    long long maxMs = 3600000;
    // Megabytes; main shifts it left by 20 to get bytes.
    size_t maxMemoryMb = defaultMemoryBudgetMb;
    bool listCommands = false;
    // Passed to chooseSaveFolder when no --save-dir was given.
    bool bundledDemo = false;  // no game folder was named
};

// Prints to stderr and returns 2, so callers can return its result directly as the exit status.
int usageError(const std::string& what) {
    std::fprintf(stderr, "velmora: %s\n(try velmora --help)\n", what.c_str());
    return 2;
}

// False when the path cannot be stat'ed and when it exists but is not a folder. stat follows
// symbolic links, so a link to a folder counts.
bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The demo installed beside the program, else the one in the source tree it was built from.
std::string bundledDemoFolder() {
    std::string installed = installedDataFolder(VELMORA_DATA_FROM_BINARY);
    if (!installed.empty() && isDirectory(installed + "/demo")) return installed + "/demo";
    return VELMORA_DEMO_DIR;
}

// Returns -1 to go on, or the exit status.
int parse(int argc, char** argv, CommandLine& cl) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the option's value by advancing i, and fails only when the
        // option is last. A value that starts with '-' is still taken, so "--dump --headless"
        // dumps to a file named --headless.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("velmora %s\n", VELMORA_VERSION);
            return 0;
        } else if (a == "--headless") {
            cl.headless = true;
        } else if (a == "--input" || a == "--dump" || a == "--screenshot" || a == "--audio-out" ||
                   a == "--save-dir" || a == "--max-ms" || a == "--max-memory" || a == "--seed" || a == "--date") {
            std::string v;
            if (!value(v)) return usageError(a + " needs a value");
            if (a == "--input") cl.input = v;
            else if (a == "--dump") cl.dump = v;
            else if (a == "--screenshot") cl.screenshot = v;
            else if (a == "--audio-out") cl.audioOut = v;
            else if (a == "--save-dir") cl.engine.saveDir = v;
            else if (a == "--seed") {
                uint32_t seed = 0;
                if (!parseSeed(v, seed)) return usageError("--seed needs a number from 0 to 4294967295, not '" + v + "'");
                cl.world.seed = seed;
            } else if (a == "--date") {
                LocalTime date;
                if (!parseLocalTime(v, date))
                    return usageError("--date needs a real date and time as YYYY-MM-DDTHH:MM:SS, not '" + v + "'");
                cl.world.date = date;
            } else if (a == "--max-memory") {
                char* end = nullptr;
                // strtoull accepts a leading '-' and wraps the result, hence the explicit check of
                // v[0]. The SIZE_MAX >> 20 cap keeps main's << 20 from overflowing.
                unsigned long long mb = std::strtoull(v.c_str(), &end, 10);
                if (v.empty() || v[0] == '-' || *end != '\0' || mb == 0 || mb > (SIZE_MAX >> 20))
                    return usageError("--max-memory needs a positive number of megabytes, not '" + v + "'");
                cl.maxMemoryMb = static_cast<size_t>(mb);
            } else {
                char* end = nullptr;
                // The end check rejects trailing text, so "100ms" is refused, while "100" becomes
                // 100.
                cl.maxMs = std::strtoll(v.c_str(), &end, 10);
                if (v.empty() || *end != '\0' || cl.maxMs <= 0) return usageError("--max-ms needs a positive number");
            }
        } else if (a == "--fullscreen") {
            cl.engine.startFullscreen = true;
        } else if (a == "--window") {
            cl.engine.startWindowed = true;
        } else if (a == "--allow-exec") {
            cl.engine.allowExec = true;
        } else if (a == "--allow-plugins") {
            cl.engine.allowPlugins = true;
        } else if (a == "--list-commands") {
            cl.listCommands = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return usageError("unknown option " + a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() > 1) return usageError("only one game folder can be played at a time");
    cl.bundledDemo = positional.empty();
    cl.engine.gameDir = positional.empty() ? bundledDemoFolder() : positional[0];
    // These checks run after the loop, so --headless may come before or after --input and
    // --audio-out.
    if (!cl.input.empty() && !cl.headless) return usageError("--input works with --headless only");
    if (!cl.audioOut.empty() && !cl.headless) return usageError("--audio-out works with --headless only");
    return -1;
}

// Joins a relative path to the current directory without resolving "." or "..". If getcwd fails,
// for example on a longer path than the buffer holds, the path is returned unchanged.
std::string absolute(const std::string& p) {
    if (!p.empty() && p[0] == '/') return p;
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) return p;
    return std::string(buf) + "/" + p;
}

// Any other reason, the empty one included, gives 0. For example, a run stopped by SIGTERM (15)
// gives 128 + 15 = 143.
int exitStatus(const std::string& reason, int signal) {
    if (reason == "fatal") return 1;
    if (reason == "time-limit") return 3;
    if (reason == "signal") return 128 + signal;
    return 0;
}

int play(const CommandLine& cl) {
    catchStopSignals();

    std::unique_ptr<HeadlessPlatform> headless;
    std::unique_ptr<Platform> platform;
    // --list-commands also uses the headless platform, so listing needs no display.
    if (cl.headless || cl.listCommands) {
        headless = std::make_unique<HeadlessPlatform>(cl.world);
        headless->setMaxMs(cl.maxMs);
    } else {
        std::string why;
        platform = makeSdlPlatform(why, cl.world);
        if (!platform) {
            std::fprintf(stderr,
                         "velmora: cannot open a window (%s).\n"
                         "Without a display, play headless:  velmora --headless --screenshot /tmp/shot.png [GAME_DIR]\n"
                         "or in a virtual display:            xvfb-run -s '-screen 0 1024x768x24' velmora [GAME_DIR]\n",
                         why.c_str());
            return 2;
        }
    }
    // Exactly one of the two pointers is set at this point. Both are declared before engine, so
    // they outlive it: engine is destroyed first when play returns.
    Platform& p = headless ? static_cast<Platform&>(*headless) : *platform;
    auto engine = std::make_unique<Engine>(p);
    Engine& e = *engine;
    initEngine(e);
    // The listing comes after initEngine but before the game folder is checked, so it works even
    // when the folder is missing.
    if (cl.listCommands) {
        std::vector<std::string> names;
        for (const auto& [name, fn] : e.commands.commands) names.push_back(name);
        std::sort(names.begin(), names.end());
        for (const std::string& n : names) std::printf("%s\n", n.c_str());
        return 0;
    }

    if (!isDirectory(cl.engine.gameDir)) {
        std::fprintf(stderr, "velmora: no game folder at %s\n", cl.engine.gameDir.c_str());
        return 2;
    }
    e.options = cl.engine;
    // Stored as an absolute path, built from the working directory at this point.
    e.options.gameDir = absolute(cl.engine.gameDir);
    if (e.options.saveDir.empty()) {
        // An empty path from chooseSaveFolder ends start-up with status 2; this code prints no
        // message of its own.
        e.options.saveDir = chooseSaveFolder(e.options.gameDir, cl.bundledDemo).path;
        if (e.options.saveDir.empty()) return 2;
    }
    e.options.saveDir = absolute(e.options.saveDir);
    // mkdir creates only the last level of the path, so a missing parent folder ends start-up with
    // status 2.
    if (!isDirectory(e.options.saveDir) && mkdir(e.options.saveDir.c_str(), 0755) != 0) {
        std::fprintf(stderr, "velmora: cannot create the save folder %s\n", e.options.saveDir.c_str());
        return 2;
    }
    e.files.setRoot(e.options.gameDir);
    e.saveFiles.setRoot(e.options.saveDir);

    // The input script is loaded before the instance lock is taken, so a bad input file exits with
    // status 2 and never touches the lock.
    if (headless && !cl.input.empty()) {
        std::vector<char> text;
        std::string error;
        if (!readWholeFile(cl.input, text)) return usageError("cannot read the input file " + cl.input);
        if (!headless->loadInput(std::string(text.begin(), text.end()), error))
            return usageError(cl.input + ": " + error);
    }

    // A result of -1 ends start-up with status 2. Every later early return releases the lock
    // first.
    int lock = acquireInstanceLock(e.options.saveDir);
    if (lock == -1) {
        p.messageBox(sj("起動エラー"), sj("同時に二つ実行しないでください"), BoxButtons::Ok, BoxIcon::Error);
        return 2;
    }
    e.tempDir = makeTempDir();
    if (e.tempDir.empty()) {
        releaseInstanceLock(lock, e.options.saveDir);
        std::fprintf(stderr, "velmora: cannot create a temporary folder\n");
        return 2;
    }

    // These are lambdas so the headless platform can call them during the run through onDump and
    // onScreenshot, and play can call them again once the run has ended.
    auto writeDump = [&](const std::string& path) {
        std::string json = dumpState(e);
        if (!writeFileAtomically(path, json.data(), json.size()))
            std::fprintf(stderr, "velmora: cannot write %s\n", path.c_str());
    };
    auto writeShot = [&](const std::string& path) {
        // When a movie window picture exists, the screenshot is taken from it instead of from the
        // display surface.
        const Surface* movie = movieWindowPicture(e);
        if (!writePng(movie ? *movie : e.screen.displaySurface, path)) std::fprintf(stderr, "velmora: cannot write %s\n", path.c_str());
    };
    if (headless && !cl.audioOut.empty() && !headless->setAudioOut(cl.audioOut)) {
        releaseInstanceLock(lock, e.options.saveDir);
        std::fprintf(stderr, "velmora: cannot write %s\n", cl.audioOut.c_str());
        return 2;
    }
    if (headless) {
        headless->onDump = writeDump;
        headless->onScreenshot = writeShot;
    }

    int signal = 0;
    // A RunEnd thrown out of runGame sets the exit reason and the signal number. If runGame
    // returns normally, the exit reason is whatever the engine left there.
    try {
        runGame(e);
    } catch (const RunEnd& end) {
        e.exec.exitReason = end.reason;
        signal = end.signal;
    }
    // The engine is shut down before the final audio, dump and screenshot are written, so these
    // show the state after shutdown.
    shutdownEngine(e);
    // finishAudio is called on every headless run. A failure is reported under the --audio-out
    // name.
    if (headless && !headless->finishAudio()) std::fprintf(stderr, "velmora: cannot write %s\n", cl.audioOut.c_str());
    if (!cl.dump.empty()) writeDump(cl.dump);
    if (!cl.screenshot.empty()) writeShot(cl.screenshot);
    // The lock is released only after every output file has been written.
    releaseInstanceLock(lock, e.options.saveDir);
    return exitStatus(e.exec.exitReason, signal);
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine cl;
    int early = parse(argc, argv, cl);
    if (early >= 0) return early;
    // The budget is set before play creates the platform or the engine.
    setMemoryBudget(cl.maxMemoryMb << 20);
    // The game's own running out of memory is a fatal error of the game (runGame); this is the rest.
    try {
        return play(cl);
    } catch (const MemoryBudgetExceeded& over) {
        std::fprintf(stderr, "velmora: the memory budget of %zu MB is exceeded\n", over.budget() >> 20);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "velmora: out of memory\n");
    } catch (const std::length_error&) {
        std::fprintf(stderr, "velmora: out of memory\n");
    }
    return 1;
}
