// libFuzzer target for the readers of a game's data files, through their commands: INI files
// (getini), registry exports (getreg, ANSI or UTF-16) and CSV files (csvopen, csvread, csveof).
//
// The first byte picks the reader: 0 INI, 1 .reg, 2 CSV, 3 scrambled CSV. For INI and .reg the first
// two lines of the rest name what is asked for (section and key, or key path and value name) and
// the lines after them are the file; for CSV the whole rest is the file, read field by field to its
// end.
#include <cstdint>
#include <string>

#include "archive/archive.h"
#include "fuzz_engine.h"
#include "script/decode_cache.h"
#include "script/executor.h"

namespace {

// The statements the target runs, one per line, each found by its first word.
const char* statements =
    "getini $1,\"f.ini\",$10,$11\n"
    "getreg $1,$10,$11\n"
    "csvopen \"f.csv\",\"r\"\n"
    "csvopen \"f.csv\",\"rc\"\n"
    "csvread $1,%1,$2,?0[1]\n"
    "csveof %3\n";

struct Rig {
    FuzzEngine game;
    std::string buffer = statements;
    Rig() {
        game.game.put("0.txt", std::string("*define\ndim ?0[2]\ngame\n*start\nclick\n"));
        if (game.play("", 60000) != "input-exhausted" || game.e.fatal) {
            std::fprintf(stderr, "files fuzz: the set-up game did not reach its click wait\n");
            std::abort();
        }
        game.platform.setMaxMs(INT64_MAX);  // nothing below waits; the clock must not end a reading
        Engine& e = game.e;
        e.src.text.assign(buffer.begin(), buffer.end());
        e.src.length = static_cast<int32_t>(buffer.size());
        e.src.text.push_back('\0');
        clearDecodeCache(e);
    }
    // Runs the statement that starts with `start`.
    void run(const std::string& start) {
        game.e.src.scriptPos = static_cast<int32_t>(buffer.find(start));
        runCommandStatement(game.e);
    }
};

Rig& rig() {
    static Rig r;
    return r;
}

// The first line of text from `at` on (without its LF); `at` moves past it.
std::string line(const std::string& text, size_t& at) {
    size_t lf = text.find('\n', at);
    if (lf == std::string::npos) lf = text.size();
    std::string out = text.substr(std::min(at, text.size()), lf - std::min(at, text.size()));
    at = lf + 1;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Rig& r = rig();
    Engine& e = r.game.e;
    const FuzzFolder& folder = r.game.game;
    int reader = data[0] & 3;
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    closeCsvChannel(e);
    try {
        if (reader < 2) {
            size_t at = 0;
            e.vars.str[10] = line(rest, at);
            e.vars.str[11] = line(rest, at);
            std::string file = at < rest.size() ? rest.substr(at) : std::string();
            folder.put(reader == 0 ? "f.ini" : "a.reg", file);
            e.files.invalidate();
            r.run(reader == 0 ? "getini" : "getreg");
            if (e.vars.str[1].size() > 255) std::abort();  // a value is cut to 255 bytes
        } else {
            folder.put("f.csv", rest);
            e.files.invalidate();
            r.run(reader == 2 ? "csvopen \"f.csv\",\"r\"" : "csvopen \"f.csv\",\"rc\"");
            // Every read takes at least one byte until the end is met, so this ends.
            for (size_t reads = 0; reads <= rest.size(); ++reads) {
                r.run("csvread");
                r.run("csveof");
                if (e.vars.num[3]) break;
            }
            if (!e.vars.num[3]) std::abort();  // the end of the file was never reported
        }
    } catch (const ScriptError&) {
        // The statements are well formed: only the CSV file can be refused ("csvファイルが開けません。").
    }
    closeCsvChannel(e);
    return 0;
}
