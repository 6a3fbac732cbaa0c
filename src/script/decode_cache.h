// Decoded statements, keyed by the offset where they start in the script buffer.
//
// The interpreter re-reads the script text every time a statement runs; this cache only spares the
// work of reading the same bytes again: a command statement remembers where its name ends and what
// the name resolves to, a numeric expression where it ends and its postfix program, a `*name` label
// argument where it ends and which label it names, a numeric test of `if`/`notif` its comparison and
// the entries of its two expressions, a `%n`/`$n` destination written out its variable. Nothing about
// values is cached: programs read the variables every time they run.
//
// Validity: entries depend only on the script bytes, the label table (fixed after the scan), the
// label log (a label argument remembers that its label is logged; the log only grows between
// initialisations, and code that empties it must call clearDecodeCache), the user commands (checked
// by their count, which only grows between initialisations) and the aliases (which never change
// once defined; an expression naming an undefined alias is an error and is never cached). The
// tables are emptied when the script is loaded again (start-up and `definereset`, which also rescan
// the labels and empty the label log) and whenever the buffer length differs from the one they were
// built for. The executor patches the buffer only at 【】 name-tag brackets, two-byte characters that
// can never be part of a command name, a label name or a numeric expression, so such a patch leaves
// every entry valid.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/script_state.h"


struct Engine;

void clearDecodeCache(Engine& e);
// Empties the table for the current buffer; called by the lookups when the length changed.
void prepareDecodeCache(Engine& e);
// Records an entry; an offset already decoded as another kind keeps its first entry, but for a
// numeric test, which takes the place of its own left expression.
void rememberDecoded(Engine& e, int32_t offset, const Decoded& d);
void rememberExpression(Engine& e, int32_t offset, int32_t end, const std::vector<ExprOp>& program);

// Where the search for an offset starts in the table (Fibonacci hashing).
inline uint32_t decodeSlotFor(const DecodeCache& c, int32_t offset) {
    return static_cast<uint32_t>((static_cast<uint64_t>(static_cast<uint32_t>(offset)) * 2654435769u) & 0xFFFFFFFFu) >> c.shift;
}

// The table's place for the offset, or nullptr when nothing was decoded there.
inline const DecodeSlot* findDecodeSlot(const DecodeCache& c, int32_t offset) {
    if (offset < 0 || c.slots.empty()) return nullptr;
    const uint32_t mask = static_cast<uint32_t>(c.slots.size() - 1);
    for (uint32_t i = decodeSlotFor(c, offset);; i = (i + 1) & mask) {
        const DecodeSlot& s = c.slots[i];
        if (s.offset == offset) return &s;
        if (s.offset < 0) return nullptr;
    }
}

// The entry of that kind at the offset, or nullptr. (A template only so that this header need not
// see the whole Engine.)
template <class EngineT>
inline Decoded* findDecoded(EngineT& e, int32_t offset, DecodedKind kind) {
    DecodeCache& c = e.decoded;
    if (c.disabled) return nullptr;
    if (c.builtFor != e.src.length) prepareDecodeCache(e);
    const DecodeSlot* s = findDecodeSlot(c, offset);
    if (!s) return nullptr;
    Decoded& d = c.entries[s->entry];
    return d.kind == kind ? &d : nullptr;
}
