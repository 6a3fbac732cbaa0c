#include "script/decode_cache.h"

#include "engine/engine.h"

void clearDecodeCache(Engine& e) {
    DecodeCache& c = e.decoded;
    c.builtFor = -1;
    c.slotAt.clear();
    c.entries.clear();
    c.ops.clear();
}

void prepareDecodeCache(Engine& e) {
    clearDecodeCache(e);
    DecodeCache& c = e.decoded;
    c.builtFor = e.src.length;
    c.slotAt.assign(static_cast<size_t>(e.src.length) + 1, 0);
}

void rememberDecoded(Engine& e, int32_t offset, const Decoded& d) {
    DecodeCache& c = e.decoded;
    if (c.disabled) return;
    if (c.builtFor != e.src.length) prepareDecodeCache(e);
    if (offset < 0 || static_cast<uint32_t>(offset) >= c.slotAt.size()) return;
    uint32_t& slot = c.slotAt[static_cast<size_t>(offset)];
    if (slot != 0) {
        Decoded& old = c.entries[slot - 1];
        if (old.kind == d.kind && d.kind == DecodedKind::Command) old = d;  // a newer resolution
        return;
    }
    c.entries.push_back(d);
    slot = static_cast<uint32_t>(c.entries.size());
}

void rememberExpression(Engine& e, int32_t offset, int32_t end, const std::vector<ExprOp>& program) {
    DecodeCache& c = e.decoded;
    if (c.disabled) return;
    if (c.builtFor != e.src.length) prepareDecodeCache(e);
    if (offset < 0 || static_cast<uint32_t>(offset) >= c.slotAt.size() || c.slotAt[static_cast<size_t>(offset)] != 0)
        return;
    Decoded d;
    d.kind = DecodedKind::Expression;
    d.end = end;
    d.first = static_cast<uint32_t>(c.ops.size());
    d.count = static_cast<uint32_t>(program.size());
    if (d.count == 1) d.only = program[0];
    c.ops.insert(c.ops.end(), program.begin(), program.end());
    rememberDecoded(e, offset, d);
}
