// The persistence row of the module table: the save and global-file commands, the save point and the
// long wait's save handed to the waits below, the files read at each start of the definition section
// and written at the end of the run, the rows of a save file that belong to no other module, and
// the `saves` key of the dump.
#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/save_state.h"
#include "persist/persist.h"
#include "persist/system_menu.h"

namespace {

void open(Engine& e) {
    registerSaveCommands(e.commands);
    registerGlobalCommands(e.commands);
    registerSystemMenuCommands(e.commands);
    e.input.systemAction = systemAction;
    e.commands.takeSavePoint = takeSavePoint;
    e.commands.longWaitSave = saveAll;
}

// Each start of the definition section: the settings of the script go, the save folder the player
// last had comes from envdata, and the global variables are read from it.
void define(Engine& e) {
    SaveState& sv = e.saves;
    sv.saveDir.clear();
    sv.errorSave = false;
    sv.slotCount = 9;
    for (std::string& c : sv.slotCaptions) c.clear();
    sv.globalOn = sv.fileLogOn = sv.labelLogOn = false;
    readConfigFile(e);
    readSaveFolderSetting(e);
    readGlobalVariables(e);
}

void reset(Engine& e) { e.saves.carried = 0; }

void dump(const Engine& e, nlohmann::json& d) { d["saves"] = existingSlots(e); }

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

extern const Module persistModule = {"persist", open, define, reset, nullptr, nullptr, dump, serializePersistRow, saveAll};
