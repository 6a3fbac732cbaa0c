#include "script/decode_cache.h"

#include "shell/engine.h"

namespace {

// The tables cover every offset of the buffer; they are (re)built lazily for its current length.
DecodeCache& tablesFor(Engine& e) {
    DecodeCache& c = e.decoded;
    if (c.builtFor != e.src.length) {
        clearDecodeCache(e);
        c.builtFor = e.src.length;
        c.commandAt.assign(static_cast<size_t>(e.src.length) + 1, 0);
        c.expressionAt.assign(static_cast<size_t>(e.src.length) + 1, 0);
    }
    return c;
}

bool inside(const Engine& e, int32_t offset) { return offset >= 0 && offset <= e.src.length; }

}  // namespace

void clearDecodeCache(Engine& e) {
    DecodeCache& c = e.decoded;
    c.builtFor = -1;
    c.commandAt.clear();
    c.commands.clear();
    c.expressionAt.clear();
    c.expressions.clear();
    c.ops.clear();
}

const DecodedCommand* findDecodedCommand(Engine& e, int32_t offset) {
    DecodeCache& c = tablesFor(e);
    if (!inside(e, offset)) return nullptr;
    uint32_t slot = c.commandAt[static_cast<size_t>(offset)];
    if (slot == 0) return nullptr;
    const DecodedCommand& d = c.commands[slot - 1];
    // A user command defined since may now own the name.
    if (d.userCount != e.exec.userCommands.size()) return nullptr;
    return &d;
}

void rememberCommand(Engine& e, int32_t offset, const DecodedCommand& d) {
    DecodeCache& c = tablesFor(e);
    if (!inside(e, offset)) return;
    uint32_t& slot = c.commandAt[static_cast<size_t>(offset)];
    if (slot != 0) {
        c.commands[slot - 1] = d;
        return;
    }
    c.commands.push_back(d);
    slot = static_cast<uint32_t>(c.commands.size());
}

const DecodedExpression* findDecodedExpression(Engine& e, int32_t offset) {
    DecodeCache& c = tablesFor(e);
    if (!inside(e, offset)) return nullptr;
    uint32_t slot = c.expressionAt[static_cast<size_t>(offset)];
    return slot == 0 ? nullptr : &c.expressions[slot - 1];
}

void rememberExpression(Engine& e, int32_t offset, int32_t end, const std::vector<ExprOp>& program) {
    DecodeCache& c = tablesFor(e);
    if (!inside(e, offset) || c.expressionAt[static_cast<size_t>(offset)] != 0) return;
    DecodedExpression d;
    d.end = end;
    d.first = static_cast<uint32_t>(c.ops.size());
    d.count = static_cast<uint32_t>(program.size());
    c.ops.insert(c.ops.end(), program.begin(), program.end());
    c.expressions.push_back(d);
    c.expressionAt[static_cast<size_t>(offset)] = static_cast<uint32_t>(c.expressions.size());
}
