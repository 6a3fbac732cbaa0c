// The persistence row of the module table: the save commands, the save point handed to the
// executor, the rows of a save file that belong to no other module, and the `saves` key of the dump.
#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/save_state.h"
#include "persist/persist.h"

namespace {

void open(Engine& e) {
    registerSaveCommands(e.commands);
    e.commands.takeSavePoint = takeSavePoint;
}

void define(Engine& e) {
    SaveState& sv = e.saves;
    sv.saveDir.clear();
    sv.errorSave = false;
    sv.slotCount = 9;
    for (std::string& c : sv.slotCaptions) c.clear();
}

void reset(Engine& e) { e.saves.carried = 0; }

void dump(const Engine& e, nlohmann::json& d) { d["saves"] = existingSlots(e); }

void serialize(Engine& e, Serializer& s, SaveRow row) {
    serializePersistRow(e, s, row);
    serializeMusicRows(e, s, row);
}

}  // namespace

void serializePersistRow(Engine& e, Serializer& s, SaveRow row) {
    SaveState& sv = e.saves;
    switch (row) {
    case SaveRow::FormatLevel: {
        int32_t level = 1;
        s.i32(level);
        sv.loadedLevel = level;
        break;
    }
    case SaveRow::Reserved: {
        int32_t reserved = 0;
        s.i32(reserved);
        break;
    }
    case SaveRow::Carried: {
        int32_t column = e.text.column;
        s.i32(sv.carried);
        s.boolean(e.exec.preTextDone);
        s.i32(column);
        s.i32(sv.carried);
        e.text.column = column;
        break;
    }
    default: break;
    }
}

extern const Module persistModule = {"persist", open, define, reset, nullptr, nullptr, dump, serialize, nullptr};
