// libFuzzer target for numeric expressions, conditions and string arguments. The input is a script
// line; its arguments (separated by commas) are read twice at the same places. The first reading
// fills the decode cache, the second runs what the cache remembered; both must give the same values,
// stop at the same bytes and end in the same error.
//
// The first byte picks the reader (bits 0-1: numeric argument, `if` condition, `notif` condition,
// string argument) and whether the definition block is running (bit 2). The variables, arrays,
// aliases and the label log come from a small game played once.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/sjis.h"
#include "fuzz_engine.h"
#include "script/decode_cache.h"
#include "script/expression.h"
#include "script/reader.h"

namespace {

const char* setup =
    "*define\n"
    "numalias five,5\n"
    "numalias big,2147483647\n"
    "stralias greeting,\"こんにちは\"\n"
    "dim ?7[2][3]\n"
    "dim ?0[4]\n"
    "game\n"
    "*start\n"
    "mov %1,3:mov %2,4:mov %3,2:mov %4,-1:mov %6,-2147483647-1:mov %7,4095\n"
    "mov ?7[1][2],11:mov ?0[4],-5\n"
    "mov $1,\"abc\":mov $2,\"漢字\":mov $3,\"*visited\"\n"
    "*visited\n"
    "click\n";

struct Rig {
    FuzzEngine game;
    Rig() {
        game.game.put("0.txt", utf8ToSjis(setup));
        std::string end = game.play("", 60000);
        if (end != "input-exhausted" || game.e.fatal) {
            std::fprintf(stderr, "expressions fuzz: the set-up game ended with %s\n", end.c_str());
            std::abort();
        }
        game.platform.setMaxMs(INT64_MAX);  // nothing below waits; the clock must not end a reading
    }
};

Rig& rig() {
    static Rig r;
    return r;
}

// What one reading gave: a value per argument, where each ended, and the error that stopped it.
struct Reading {
    std::vector<std::string> values;
    std::vector<int32_t> ends;
    bool failed = false;
    std::string caption, text;

    bool operator==(const Reading&) const = default;
};

Reading read(Engine& e, int reader) {
    Reading r;
    e.src.scriptPos = 0;
    try {
        for (int k = 0; k < 16; ++k) {
            switch (reader) {
            case 0: r.values.push_back(std::to_string(readNumericArgument(e))); break;
            case 1: evaluateCondition(e, false); break;
            case 2: evaluateCondition(e, true); break;
            default: r.values.push_back(readStringArgument(e)); break;
            }
            r.ends.push_back(e.src.scriptPos);
            if (!acceptComma(e)) break;
        }
    } catch (const ScriptError& err) {
        r.failed = true;
        r.caption = err.caption;
        r.text = err.text;
    }
    r.ends.push_back(e.src.scriptPos);
    return r;
}

void show(const char* which, const Reading& r) {
    std::fprintf(stderr, "%s reading:", which);
    for (const std::string& v : r.values) std::fprintf(stderr, " [%s]", v.c_str());
    for (int32_t end : r.ends) std::fprintf(stderr, " @%d", end);
    if (r.failed) std::fprintf(stderr, " error %s: %s", sjisToUtf8(r.caption).c_str(), sjisToUtf8(r.text).c_str());
    std::fprintf(stderr, "\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Engine& e = rig().game.e;
    int reader = data[0] & 3;
    e.exec.defineMode = (data[0] & 4) != 0;
    // The line as the loader leaves a script: an LF after the text, then the NUL.
    e.src.text.assign(reinterpret_cast<const char*>(data) + 1, reinterpret_cast<const char*>(data) + size);
    e.src.text.push_back('\n');
    e.src.length = static_cast<int32_t>(e.src.text.size());
    e.src.text.push_back('\0');
    clearDecodeCache(e);

    Reading first = read(e, reader);
    Reading second = read(e, reader);
    if (first != second) {
        show("first", first);
        show("second", second);
        std::fprintf(stderr, "expressions fuzz: the remembered reading differs from the first\n");
        std::abort();
    }
    if (e.exec.readNesting != 0) {
        std::fprintf(stderr, "expressions fuzz: the nesting count did not return to 0\n");
        std::abort();
    }
    return 0;
}
