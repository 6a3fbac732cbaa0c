// The resource archives' settings and the name index built at the first game start.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct Engine;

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
    // Archive files found when the index was built (their names in the game folder), by archive
    // number, with the folders they came from.
    std::string indexedNames[11];
    std::string indexedFolder, indexedExtraFolder;

    int prefixLength() const { return (prefixOne ? 1 : 0) + (prefixTwo ? 2 : 0); }
};
