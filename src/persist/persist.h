// Persistence: the save point taken at each page start, the numbered save files written from it and
// loaded back, and the commands that drive them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Engine;
struct CommandTable;
class Serializer;
enum class SaveRow : int;

// The snapshot of the whole game state at the current statement (the executor calls it at a page start).
void takeSavePoint(Engine& e);
// Writes the latest snapshot to the slot's file; false (and the result register 1) when it cannot.
bool saveGame(Engine& e, int32_t slot, const std::string* appendedText = nullptr);
// Restores the slot's file and continues at its page start; nothing when the slot has no file. A file
// that does not fit the script is the fatal "セーブデータが壊れています。".
void loadGame(Engine& e, int32_t slot);
// Every row of the file in order, each from the module that owns it, both ways.
void serializeRows(Engine& e, Serializer& s);
// The name of a file of the save folder as savedir places it ("save1.dat" or "dir\save1.dat").
std::string saveFolderName(const Engine& e, const std::string& leaf);
// The slot numbers whose save files exist, ascending.
std::vector<int32_t> existingSlots(const Engine& e);

// The persistence row's own fields (the format level, the reserved and the carried values).
void serializePersistRow(Engine& e, Serializer& s, SaveRow row);

void registerSaveCommands(CommandTable& t);
// The folder of savedir, made when it is missing.
void makeSaveSubfolder(Engine& e);

// The files every slot shares (global_files.cpp): the global variables, read at each start of the
// definition section; the file and label logs, read after it; save-all, at the end of a run and
// once during a long wait.
void readGlobalVariables(Engine& e);
void readLogs(Engine& e);
void saveAll(Engine& e);
void registerGlobalCommands(CommandTable& t);

// The player's settings (env_file.cpp): envdata's save folder, read before the global variables;
// the whole file applied after the definition section; written by save-all. config.txt's switch.
void readSaveFolderSetting(Engine& e);
void applyEnvironment(Engine& e);
void writeEnvironment(Engine& e);
void readConfigFile(Engine& e);

// What the shell runs once the definition section is over: the logs and the player's settings.
void afterDefinitionSection(Engine& e);
