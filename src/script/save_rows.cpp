// The interpreter's rows of a save file: the local variables, the call stack and the contents of
// the declared arrays.
#include <algorithm>

#include "engine/engine.h"
#include "engine/save_state.h"
#include "script/reader.h"
#include "script/variables.h"

namespace {

void serializeLocals(Variables& v, Serializer& s) {
    // The clamp keeps a globalBorder outside 0 to count from indexing past the variable arrays.
    int32_t border = std::clamp(v.globalBorder, 0, Variables::count);
    for (int32_t i = 0; i < border; ++i) {
        s.i32(v.num[static_cast<size_t>(i)]);
        s.str(v.str[static_cast<size_t>(i)]);
    }
}

void serializeStack(Engine& e, Serializer& s) {
    CallStack& c = e.stack;
    int32_t depth = c.depth;
    s.i32(depth);
    // The check follows s.i32 and comes before depth is stored back, so the loop never walks more
    // than capacity entries.
    if (depth < 0 || depth > CallStack::capacity) fatalScriptError(e, "エラー", "セーブデータが壊れています。");
    c.depth = depth;
    for (int32_t i = 0; i < depth; ++i) s.i32(c.entries[i]);
}

void serializeArrays(Variables& v, Serializer& s) {
    // No sizes are written: each array's current data length decides how many values it takes.
    for (ArrayRecord& a : v.arrays) s.i32s(a.data.data(), a.data.size());
}

}  // namespace

void serializeScriptRow(Engine& e, Serializer& s, SaveRow row) {
    switch (row) {
    case SaveRow::LocalVariables: serializeLocals(e.vars, s); break;
    case SaveRow::CallStack: serializeStack(e, s); break;
    case SaveRow::Arrays: serializeArrays(e.vars, s); break;
    // Other rows are not the interpreter's and pass through untouched.
    default: break;
    }
}
