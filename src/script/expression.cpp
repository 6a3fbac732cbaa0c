#include "script/reader.h"
#include "script/variables.h"
#include "shell/engine.h"

int32_t readNumericArgument(Engine& e) {
    int32_t v = readNumberAtom(e);
    for (;;) {
        skipBlanks(e);
        char c = peek(e);
        if (c != '+' && c != '-') return v;
        ++e.src.scriptPos;
        int32_t r = readNumberAtom(e);
        v = static_cast<int32_t>(c == '+' ? static_cast<uint32_t>(v) + static_cast<uint32_t>(r)
                                          : static_cast<uint32_t>(v) - static_cast<uint32_t>(r));
    }
}
