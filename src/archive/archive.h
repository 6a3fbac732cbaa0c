// Resource archives arc.kpa, arc1.kpa … arc9.kpa: settings, the name index, lookups and extraction.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/format/entry.h"

#include "engine/archive_state.h"

struct Engine;

// Finds a name in the archives (not loose files, not plug-ins), whether archive use is on or not:
// through the index once it is built, by scanning the archive tables before.
std::optional<ArchiveEntry> lookupArchiveEntry(Engine& e, const std::string& name);
// The game-start hook: builds the index the first time it is called with archive use on.
void buildArchiveIndex(Engine& e);


// The last component of a resource name (after the last `\` or `/`, two-byte characters kept whole).
std::string lastNameComponent(const std::string& name);
// Writes the resource into the temporary folder under its last name component: from the archives
// when archive use is on, else (or when they don't hold it) from the `arc` plug-ins. Returns the path,
// or empty when nobody holds the name. Fatal "%sが開けませんでした。" for an `spb` entry or when the
// file can't be written; resourceTooLarge for an entry larger than the limit.
std::string extractToTemp(Engine& e, const std::string& name);
// The `arc` plug-ins' part of extractToTemp alone: the first plug-in that delivers the name wins.
std::string extractFromPlugins(Engine& e, const std::string& name);
// The bytes of a file extracted into the temporary folder (a path the two above gave for the resource
// `name`), which is deleted; nothing when it cannot be read.
std::optional<std::vector<char>> takeExtracted(Engine& e, const std::string& path, const std::string& name);
// The fatal error for a resource larger than maxResourceBytes (a loose file, an archive entry by what
// it claims, a plug-in's file): it names the resource, its size and the limit.
[[noreturn]] void resourceTooLarge(Engine& e, const std::string& name, uint64_t size);
// Points KPAGetFile, the lookup exported to plug-in libraries, at this engine.
void setArchiveExportEngine(Engine* e);

// Writes and closes an open CSV file (csvclose, and when the engine shuts down).
void closeCsvChannel(Engine& e);
void registerArchiveCommands(struct CommandTable& t);
void registerFileCommands(struct CommandTable& t);
