// The read state (which statements the player has seen, kept in kidoku.dat) and the commands of the
// skip and automatic modes.
#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "script/reader.h"
#include "script/variables.h"
#include "text/text.h"

namespace {

// In the save folder's `savedir` folder when the script named one.
std::string readStateFile(const Engine& e) {
    return e.saves.saveDir.empty() ? std::string("kidoku.dat") : e.saves.saveDir + "\\kidoku.dat";
}

// kidokuskip: one bit per byte of the script, filled from the file; a missing or short file leaves
// the rest unread, a longer one gives only what the script has room for.
void cmdKidokuskip(Engine& e) {
    ReadState& r = e.read;
    r.bits.assign(static_cast<size_t>(std::max(e.src.length, 0)) / 8, 0);
    r.tracked = true;
    if (std::optional<std::vector<char>> file = e.saveFiles.readAll(readStateFile(e), r.bits.size()))
        std::memcpy(r.bits.data(), file->data(), std::min(file->size(), r.bits.size()));
}

void cmdKidokumode(Engine& e) { e.read.checking = readNumericArgument(e) != 0; }
void cmdSkipoff(Engine& e) { e.read.skipMode = e.read.autoMode = false; }

void cmdIsskip(Engine& e) {
    int32_t v = readNumberVariable(e, "isskipの引数は数字変数です。");
    storeUnclamped(e, v, e.read.autoMode ? 2 : e.read.skipMode ? 1 : 0);
}

void cmdClickskippage(Engine& e) { e.text.flags.clickSkipPage = true; }

// A negative time is milliseconds per character of the last display string.
void cmdAutomodeTime(Engine& e) { e.window.autoWaitSlider.value = readNumericArgument(e); }

void cmdAutomodeTime2(Engine& e) {
    SliderRange& s = e.window.autoWaitSlider;
    int32_t min = readNumericArgument(e);
    expectComma(e);
    int32_t time = readNumericArgument(e);
    expectComma(e);
    int32_t max = readNumericArgument(e);
    s.min = min;
    s.max = max;
    s.value = time;
}

// The automatic mode itself starts from the menu.
void cmdAutomode(Engine&) {}

}  // namespace

void saveReadState(Engine& e) {
    const ReadState& r = e.read;
    if (!r.tracked || r.bits.empty()) return;
    FileStatus s = e.saveFiles.write(readStateFile(e), r.bits.data(), r.bits.size());
    if (s != FileStatus::ok && !isRefusal(s)) std::fprintf(stderr, "velmora: cannot write \"kidoku.dat\"\n");
}

void registerReadStateCommands(CommandTable& t) {
    t.add("kidokuskip", cmdKidokuskip);
    t.add("kidokumode", cmdKidokumode);
    t.add("skipoff", cmdSkipoff);
    t.add("isskip", cmdIsskip);
    t.add("clickskippage", cmdClickskippage);
    t.add("automode_time", cmdAutomodeTime);
    t.add("automode_time2", cmdAutomodeTime2);
    t.add("automode", cmdAutomode);
}
