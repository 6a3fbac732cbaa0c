// Archive entries: where an entry lies, and its bytes read and decoded (stored, LZSS, or an `spb`
// picture turned into a BMP file).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ArchiveFile;
class GameFiles;

// Compression bytes of an entry record.
enum : uint8_t { kStored = 0, kSpb = 1, kLzss = 2 };

// A lookup hit: the archive file to open (its name in the game folder) and the entry's place in it.
struct ArchiveEntry {
    std::string archiveName;
    uint8_t compression = 0;
    uint64_t offset = 0;  // without the prefix: seek to offset + prefixLength()
    uint32_t packedLength = 0;
    uint32_t unpackedLength = 0;
};

// `/` becomes `\`; lowerCase also folds every byte A-Z (trail bytes of two-byte characters included).
std::string normaliseResourceName(const std::string& name, bool lowerCase);

// The entry's bytes after decoding: stored copied, LZSS decoded, an `spb` picture as a 24-bit BMP
// file; empty for any other compression byte. Nothing when the archive can't be opened or the
// picture is broken. Lying lengths never read past the file: a short entry decodes short.
// An entry that claims more than maxResourceBytes (its stored or unpacked length, the BMP file of its
// picture, or the packed bytes the file holds for it) is refused before anything is allocated:
// nothing, and *tooLarge (when given) holds the size it claims. Buffers are claimed from the memory
// budget.
std::optional<std::vector<uint8_t>> decodeArchiveEntry(const GameFiles& files, const ArchiveEntry& entry,
                                                       int prefixLength, uint64_t* tooLarge = nullptr);
// The same from an archive already open (entry.archiveName is not used).
std::optional<std::vector<uint8_t>> decodeArchiveEntry(ArchiveFile& f, const ArchiveEntry& entry, int prefixLength,
                                                       uint64_t* tooLarge = nullptr);
