#include "script/decode_cache.h"

#include "engine/engine.h"

namespace {

constexpr int firstSlotBits = 10;

void makeSlots(DecodeCache& c, int bits) {
    c.slots.assign(size_t{1} << bits, DecodeSlot{});
    c.shift = 32 - bits;
}

// The place of a new offset (known to be absent).
DecodeSlot& freeSlotFor(DecodeCache& c, int32_t offset) {
    const uint32_t mask = static_cast<uint32_t>(c.slots.size() - 1);
    uint32_t i = decodeSlotFor(c, offset);
    while (c.slots[i].offset >= 0) i = (i + 1) & mask;
    return c.slots[i];
}

// Doubles the table when the next entry would fill more than half of it.
void makeRoomForOneMore(DecodeCache& c) {
    if ((c.entries.size() + 1) * 2 <= c.slots.size()) return;
    std::vector<DecodeSlot> old = std::move(c.slots);
    makeSlots(c, 32 - c.shift + 1);
    for (const DecodeSlot& s : old)
        if (s.offset >= 0) freeSlotFor(c, s.offset) = s;
}

// Adds an entry; when the entries move to make room, the generation changes, so that pointers kept
// aside are dropped like indices after an emptying.
uint32_t pushEntry(DecodeCache& c, const Decoded& d) {
    if (c.entries.size() == c.entries.capacity()) ++c.generation;
    c.entries.push_back(d);
    return static_cast<uint32_t>(c.entries.size() - 1);
}

}  // namespace

void clearDecodeCache(Engine& e) {
    DecodeCache& c = e.decoded;
    c.builtFor = -1;
    c.slots.clear();
    c.entries.clear();
    c.ops.clear();
    ++c.generation;
}

void prepareDecodeCache(Engine& e) {
    clearDecodeCache(e);
    DecodeCache& c = e.decoded;
    c.builtFor = e.src.length;
    makeSlots(c, firstSlotBits);
}

void rememberDecoded(Engine& e, int32_t offset, const Decoded& d) {
    DecodeCache& c = e.decoded;
    if (c.disabled) return;
    if (c.builtFor != e.src.length) prepareDecodeCache(e);
    if (offset < 0 || offset > e.src.length) return;
    if (const DecodeSlot* s = findDecodeSlot(c, offset)) {
        Decoded& old = c.entries[s->entry];
        if (old.kind == d.kind && d.kind == DecodedKind::Command) old = d;  // a newer resolution
        // A test that starts with its left expression takes the expression's place: the test keeps
        // the expression's entry, and the expression is read only through the test.
        if (old.kind == DecodedKind::Expression && d.kind == DecodedKind::Condition && d.left == s->entry) {
            const_cast<DecodeSlot*>(s)->entry = pushEntry(c, d);
        }
        return;
    }
    makeRoomForOneMore(c);
    freeSlotFor(c, offset) = {offset, pushEntry(c, d)};
}

void rememberExpression(Engine& e, int32_t offset, int32_t end, const std::vector<ExprOp>& program) {
    DecodeCache& c = e.decoded;
    if (c.disabled) return;
    if (c.builtFor != e.src.length) prepareDecodeCache(e);
    if (offset < 0 || offset > e.src.length || findDecodeSlot(c, offset)) return;
    Decoded d;
    d.kind = DecodedKind::Expression;
    d.end = end;
    d.first = static_cast<uint32_t>(c.ops.size());
    d.count = static_cast<uint32_t>(program.size());
    if (d.count == 1) d.only = program[0];
    c.ops.insert(c.ops.end(), program.begin(), program.end());
    rememberDecoded(e, offset, d);
}
