/*
 * Finds and decodes the bytes of an archive entry. An entry's data starts at its offset plus the
 * prefix length. decodeArchiveEntry first asks claimedEntrySize for the largest buffer decoding
 * could need and refuses the entry above maxResourceBytes. Only then does it read the stored or
 * packed bytes, clamped to the file, and return them as they are, LZSS-decoded, or as a BMP file
 * built from an spb picture.
 */
#include "archive/format/entry.h"

#include <algorithm>

#include "archive/format/archive_file.h"
#include "archive/format/lzss.h"
#include "archive/format/spb.h"
#include "platform/game_files.h"
#include "platform/memory_budget.h"

// For example, "Data/Bg01.SPB" with lowerCase becomes "data\bg01.spb".
std::string normaliseResourceName(const std::string& name, bool lowerCase) {
    std::string s = name;
    for (char& c : s) {
        if (c == '/') c = '\\';
        else if (lowerCase && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

namespace {

uint64_t dataPosition(const ArchiveEntry& entry, int prefixLength) {
    return entry.offset + static_cast<uint64_t>(prefixLength);
}

// Up to `length` bytes of the entry's data, fewer where the file ends.
void readEntryData(ArchiveFile& f, const ArchiveEntry& entry, int prefixLength, uint32_t length,
                   std::vector<uint8_t>& bytes) {
    // Cleared first, so data starting at or past the end of the file gives an empty result.
    bytes.clear();
    uint64_t pos = dataPosition(entry, prefixLength);
    if (pos >= f.size()) return;
    // For example, file size 1000, pos 900 and length 300 give n = 100.
    size_t n = static_cast<size_t>(std::min<uint64_t>(length, f.size() - pos));
    claimMemory(n);
    bytes.resize(n);
    // Trimmed to what fread actually returned.
    bytes.resize(f.readAt(pos, bytes.data(), bytes.size()));
}

// The most bytes the entry claims to take when decoded, or read (the larger). An `spb` entry's
// picture size is read from the archive.
uint64_t claimedEntrySize(ArchiveFile& f, const ArchiveEntry& entry, int prefixLength) {
    // A packed length beyond the end of the file reads what there is.
    uint64_t pos = dataPosition(entry, prefixLength);
    // For example, pos 900, file size 1000 and packedLength 5000 count as 100 packed bytes.
    uint64_t packed = std::min<uint64_t>(entry.packedLength, pos < f.size() ? f.size() - pos : 0);
    switch (entry.compression) {
    case kStored:
        // A stored entry reads unpackedLength bytes and never its packed length.
        return entry.unpackedLength;
    case kLzss:
        return std::max<uint64_t>(packed, entry.unpackedLength);
    case kSpb: {
        uint8_t size[4] = {};
        // The first four bytes are a big-endian width and height.
        f.readAt(pos, size, sizeof size);  // a short entry reads as 0 x 0
        uint64_t width = uint64_t{size[0]} << 8 | size[1], height = uint64_t{size[2]} << 8 | size[3];
        return std::max<uint64_t>(packed, spbBmpFileSize(width, height));
    }
    default:
        return 0;
    }
}

}  // namespace

std::optional<std::vector<uint8_t>> decodeArchiveEntry(const GameFiles& files, const ArchiveEntry& entry,
                                                       int prefixLength, uint64_t* tooLarge) {
    ArchiveFile f;
    if (!f.open(files, entry.archiveName)) return std::nullopt;
    return decodeArchiveEntry(f, entry, prefixLength, tooLarge);
}

std::optional<std::vector<uint8_t>> decodeArchiveEntry(ArchiveFile& f, const ArchiveEntry& entry, int prefixLength,
                                                       uint64_t* tooLarge) {
    uint64_t claimed = claimedEntrySize(f, entry, prefixLength);
    // The refusal comes before readEntryData claims or allocates anything.
    if (claimed > maxResourceBytes) {
        if (tooLarge) *tooLarge = claimed;
        return std::nullopt;
    }
    std::vector<uint8_t> in;
    bool stored = entry.compression == kStored;
    readEntryData(f, entry, prefixLength, stored ? entry.unpackedLength : entry.packedLength, in);
    switch (entry.compression) {
    case kStored:
        return in;
    case kLzss: {
        // 26 input bytes give a bound of 26/13*8*17 + 136 = 408, so unpackedLength cannot force a
        // larger buffer than the input can fill.
        size_t n = std::min<size_t>(entry.unpackedLength, lzssOutputBound(in.size()));
        claimMemory(n);
        std::vector<uint8_t> out(n);
        out.resize(decodeLzss(in.data(), in.size(), out.data(), out.size()));
        return out;
    }
    case kSpb: {
        Surface picture;
        if (!decodeSpb(in.data(), in.size(), picture)) return std::nullopt;
        in = {};
        return bmpFileBytes(picture);
    }
    default:
        // Unknown compression gives empty data and not nullopt; its claimed size was 0.
        return std::vector<uint8_t>{};
    }
}
