// Resource archives arc.kpa, arc1.kpa … arc9.kpa: settings, the name index, lookups and extraction.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct Engine;

// Compression bytes of an entry record.
enum : uint8_t { kStored = 0, kSpb = 1, kLzss = 2 };

// One record of the name index: where an entry lies (offsets without the prefix bytes).
struct IndexRecord {
    uint8_t archive = 0;  // 0 arc.kpa, 1-9 arcN.kpa, 10 arc.kpa of the additional folder
    uint8_t compression = 0;
    uint64_t offset = 0;  // data start D + the entry's offset
    uint32_t packedLength = 0;
    uint32_t unpackedLength = 0;
};

// Asks an `arc` plug-in library (any but the built-in "velmunarc.dll" reader) to write `name` into the
// temporary folder; true when it delivered the file at `destination`. Installed by the plug-in loader;
// while it is unset, library entries of the `arc` list deliver nothing.
using ArcLibraryReader = bool (*)(Engine& e, const std::string& libraryPath, const std::string& archiveName,
                                  const std::string& name, const std::string& destination);

struct Archives {
    static constexpr size_t maxPlugins = 50;

    bool enabled = false;    // kpa, kp2, kp3
    bool prefixOne = false;  // kp2
    bool prefixTwo = false;  // kp3
    std::string folder;       // kpadir; empty = the game folder
    std::string extraFolder;  // addkpadir; empty = none
    std::vector<std::string> plugins;  // `arc`: "archive|library"
    ArcLibraryReader libraryReader = nullptr;

    // Built once, at the first game start with archives on, and kept for the life of the process.
    // Lower-cased name -> its first record over all archives in order: the same hit as walking a
    // name's bucket in insertion order, in one hash probe.
    bool indexBuilt = false;
    std::unordered_map<std::string, IndexRecord> index;
    // Archive files found when the index was built, by archive number, with the folders they came from.
    std::string indexedPaths[11];
    std::string indexedFolder, indexedExtraFolder;

    int prefixLength() const { return (prefixOne ? 1 : 0) + (prefixTwo ? 2 : 0); }
};

// A lookup hit: the archive file to open and the entry's place in it.
struct ArchiveEntry {
    std::string archivePath;
    uint8_t compression = 0;
    uint64_t offset = 0;  // without the prefix: seek to offset + prefixLength()
    uint32_t packedLength = 0;
    uint32_t unpackedLength = 0;
};

// `/` becomes `\`; lowerCase also folds every byte A-Z (trail bytes of two-byte characters included).
std::string normaliseResourceName(const std::string& name, bool lowerCase);

// Finds a name in the archives (not loose files, not plug-ins), whether archive use is on or not:
// through the index once it is built, by scanning the archive tables before.
std::optional<ArchiveEntry> lookupArchiveEntry(Engine& e, const std::string& name);
// The game-start hook: builds the index the first time it is called with archive use on.
void buildArchiveIndex(Engine& e);

// The entry's stored bytes (packed length, cut short where the file ends).
std::vector<uint8_t> readPackedBytes(const ArchiveEntry& entry, int prefixLength);
// The entry's bytes after decoding: stored copied, LZSS decoded, an `spb` picture as a 24-bit BMP
// file; empty for any other compression byte. Nothing when the archive can't be opened or the
// picture is broken. Lying lengths never read past the file: a short entry decodes short.
std::optional<std::vector<uint8_t>> decodeArchiveEntry(const ArchiveEntry& entry, int prefixLength);

// A path as a game names it (relative to the game folder, `\` or `/`, any letter case) to the file
// on disk; empty when there is none.
std::string locateGameFile(const std::string& root, const std::string& path);

// The last component of a resource name (after the last `\` or `/`, two-byte characters kept whole).
std::string lastNameComponent(const std::string& name);
// Writes the resource into the temporary folder under its last name component: from the archives
// when archive use is on, else (or when they don't hold it) from the `arc` plug-ins. Returns the path,
// or empty when nobody holds the name. Fatal "%sが開けませんでした。" for an `spb` entry or when the
// file can't be written.
std::string extractToTemp(Engine& e, const std::string& name);
// The `arc` plug-ins' part of extractToTemp alone: the first plug-in that delivers the name wins.
std::string extractFromPlugins(Engine& e, const std::string& name);
// Points KPAGetFile, the lookup exported to plug-in libraries, at this engine.
void setArchiveExportEngine(Engine* e);
