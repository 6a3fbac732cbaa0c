// Finding entries: the archive sequence, the scan used before the index exists, the index, and
// reading an entry's bytes.
#include <algorithm>

#include "archive/archive.h"
#include "archive/format/archive_file.h"
#include "archive/format/lzss.h"
#include "archive/format/spb.h"
#include "core/sjis.h"
#include "engine/engine.h"

namespace {

// Archive numbers 0 to 9 name arc.kpa to arc9.kpa of the game folder, so 10 never collides with
// them and indexes the eleventh slot of indexedNames.
constexpr int extraArchive = 10;  // index number of the additional folder's arc.kpa

// For example, n = 0 gives "arc.kpa" and n = 3 gives "arc3.kpa".
std::string archiveFileName(int n) { return n == 0 ? "arc.kpa" : "arc" + std::to_string(n) + ".kpa"; }

// The archive's name in the game folder, as the gate takes it.
std::string archiveName(const std::string& folder, int n) {
    std::string file = archiveFileName(n);
    // An empty folder leaves the bare file name; otherwise the parts are joined with a backslash,
    // so folder "data" and n = 2 give "data\arc2.kpa".
    return folder.empty() ? file : folder + "\\" + file;
}

// sequenceEnded means an archive of the sequence could not be opened, or arc9.kpa was passed.
// broken means a header or table ended early, and that also keeps the extra folder from being
// searched.
enum class Scan { found, sequenceEnded, broken };

// Walks arc.kpa, arc1.kpa … of one folder, comparing stored names byte for byte with `request`.
Scan scanFolder(const Engine& e, const std::string& folder, const std::string& request, ArchiveEntry& hit) {
    int prefix = e.archives.prefixLength();
    // The first number that fails to open ends the walk, so arc2.kpa is never read when arc1.kpa
    // is absent.
    for (int n = 0; n <= 9; ++n) {
        std::string name = archiveName(folder, n);
        ArchiveFile f;
        if (!f.open(e.files, name)) return Scan::sequenceEnded;
        ArchiveHeader h;
        if (!readArchiveHeader(f, prefix, h)) return Scan::broken;
        EntryRecord r;
        for (uint32_t i = 0; i < h.count; ++i) {
            if (!readEntryRecord(f, r)) return Scan::broken;
            // Stored names are compared as they are, unlike the index, whose keys are lowered by
            // lowerAscii.
            if (r.name != request) continue;
            // dataStart is widened to 64 bits before the record's offset is added, so the sum
            // cannot wrap.
            hit = {name, r.compression, uint64_t{h.dataStart} + r.offset, r.packedLength, r.unpackedLength};
            return Scan::found;
        }
    }
    return Scan::sequenceEnded;
}

std::optional<ArchiveEntry> scanLookup(const Engine& e, const std::string& request) {
    ArchiveEntry hit;
    Scan s = scanFolder(e, e.archives.folder, request, hit);
    if (s == Scan::found) return hit;
    if (s == Scan::broken || e.archives.extraFolder.empty()) return std::nullopt;
    if (scanFolder(e, e.archives.extraFolder, request, hit) == Scan::found) return hit;
    return std::nullopt;
}

// Adds an archive's records to the index; false when the table ends early.
bool indexArchive(Archives& a, ArchiveFile& f, int number) {
    ArchiveHeader h;
    if (!readArchiveHeader(f, a.prefixLength(), h)) return false;
    EntryRecord r;
    for (uint32_t i = 0; i < h.count; ++i) {
        if (!readEntryRecord(f, r)) return false;
        // The number is 0 to 10, so it fits the record's byte.
        IndexRecord rec{static_cast<uint8_t>(number), r.compression, uint64_t{h.dataStart} + r.offset,
                        r.packedLength, r.unpackedLength};
        // emplace keeps the first record of a name, so an earlier archive wins over a later one
        // and arc.kpa wins over arc1.kpa.
        a.index.emplace(lowerAscii(std::move(r.name)), rec);  // an earlier record of the name stays
    }
    return true;
}

std::string indexedArchiveName(const Engine& e, int number) {
    const Archives& a = e.archives;
    // A recorded name is reused only while the folder setting still matches the one that was
    // indexed. After a change, the name is rebuilt from the current folder with the same number,
    // and the extra archive is always number 0 of its folder.
    bool sameFolders = number == extraArchive ? a.extraFolder == a.indexedExtraFolder : a.folder == a.indexedFolder;
    if (sameFolders && !a.indexedNames[number].empty()) return a.indexedNames[number];
    return number == extraArchive ? archiveName(a.extraFolder, 0) : archiveName(a.folder, number);
}

}  // namespace

void buildArchiveIndex(Engine& e) {
    Archives& a = e.archives;
    // The flag is set before any reading, so an index that stops partway is kept as it is and is
    // not built again.
    if (!a.enabled || a.indexBuilt) return;
    a.indexBuilt = true;
    a.indexedFolder = a.folder;
    a.indexedExtraFolder = a.extraFolder;
    ArchiveFile f;
    for (int n = 0; n <= 9; ++n) {
        // Both early returns leave the extra folder out of the index.
        if (!f.open(e.files, archiveName(a.folder, n))) return;
        a.indexedNames[n] = archiveName(a.folder, n);
        if (!indexArchive(a, f, n)) return;
    }
    if (a.extraFolder.empty()) return;
    if (!f.open(e.files, archiveName(a.extraFolder, 0))) return;
    a.indexedNames[extraArchive] = archiveName(a.extraFolder, 0);
    indexArchive(a, f, extraArchive);
}

std::optional<ArchiveEntry> lookupArchiveEntry(Engine& e, const std::string& name) {
    const Archives& a = e.archives;
    std::string request = normaliseResourceName(name, true);
    // Before the first game start with archive use on, every lookup scans the tables.
    if (!a.indexBuilt) return scanLookup(e, request);
    auto it = a.index.find(request);
    if (it != a.index.end()) {
        const IndexRecord& r = it->second;
        return ArchiveEntry{indexedArchiveName(e, r.archive), r.compression, r.offset, r.packedLength,
                            r.unpackedLength};
    }
    ArchiveEntry hit;
    // A name missing from the index is looked for again by scanning the extra folder as arc.kpa to
    // arc9.kpa, although only its arc.kpa was indexed. The main folder is not scanned again.
    if (!a.extraFolder.empty() && scanFolder(e, a.extraFolder, request, hit) == Scan::found) return hit;
    return std::nullopt;
}
