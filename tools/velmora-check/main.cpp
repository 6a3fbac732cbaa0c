// velmora-check: checks a game folder's script without running it, for game authors. One finding a
// line in the compiler form "0.txt:12: message", then a summary; exit status 0 when nothing was
// found, 1 when something was, 2 for a usage error or a folder that cannot be read.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "debug/script_check.h"
#include "engine/engine.h"
#include "platform/headless/headless.h"
#include "platform/memory_budget.h"
#include "shell/shell.h"

namespace {

// Checks one game folder from the command line: the argument loop accepts a single folder name or
// help, then a headless engine is built, initialised and pointed at that folder before checkGame
// runs. Each finding is printed through formatFinding, followed by a summary line whose problem
// count picks the exit status.
const char* usage =
    "Usage: velmora-check GAME_DIR\n"
    "\n"
    "Reads the game's script (0.txt … 99.txt, or velmsrc.dat / velmsrc.zat) and its archives as the\n"
    "engine does and reports, one a line as FILE:LINE: message, unknown commands, commands not built\n"
    "into this engine yet, jumps and calls to labels that do not exist, labels defined twice, pictures,\n"
    "sounds and movies named by literal strings that are neither files of the game nor in its archives,\n"
    "text in the definition section and other script errors in arguments. Notes say what the first line\n"
    "sets. Exit status: 0 nothing found, 1 something found, 2 usage error.\n";

// Prints the message and then the usage text to stderr, and returns 2 so callers can return it
// directly as the exit status.
int usageError(const std::string& message) {
    std::fprintf(stderr, "velmora-check: %s\n%s", message.c_str(), usage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        // A lone "-" is not treated as an option, because the size must exceed 1, so it is taken
        // as the folder name.
        if (a.size() > 1 && a[0] == '-') return usageError("unknown option " + a);
        if (!dir.empty()) return usageError("one game folder at a time");
        dir = a;
    }
    if (dir.empty()) return usageError("no game folder given");
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return usageError("no such folder: " + dir);

    // The shift converts megabytes to bytes, so a budget of 64 would become 67108864; the handler
    // below shifts back to report megabytes.
    setMemoryBudget(size_t{defaultMemoryBudgetMb} << 20);
    HeadlessPlatform platform;
    Engine e(platform);
    initEngine(e);
    e.options.gameDir = dir;
    // A root that cannot be set also exits with status 2, like a bad argument.
    if (!e.files.setRoot(dir)) return usageError("cannot read the folder " + dir);
    CheckReport report;
    try {
        report = checkGame(e);
    } catch (const MemoryBudgetExceeded& over) {
        std::fprintf(stderr, "velmora-check: the memory budget of %zu MB is exceeded\n", over.budget() >> 20);
        // Running out of memory yields status 1, the same status as when findings exist.
        return 1;
    }
    for (const CheckFinding& f : report.findings) std::printf("%s\n", formatFinding(f).c_str());
    int problems = report.problems();
    std::printf("velmora-check: %s: %d problem%s (%d commands, %d labels)\n", dir.c_str(), problems,
                problems == 1 ? "" : "s", report.commands, report.labels);
    return problems == 0 ? 0 : 1;
}
