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

// The persistence row's own fields and the rows that belong to the sound module.
void serializePersistRow(Engine& e, Serializer& s, SaveRow row);
void serializeMusicRows(Engine& e, Serializer& s, SaveRow row);

void registerSaveCommands(CommandTable& t);
