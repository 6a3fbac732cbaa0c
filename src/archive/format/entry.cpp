#include "archive/format/entry.h"

#include <algorithm>

#include "archive/format/archive_file.h"
#include "archive/format/lzss.h"
#include "archive/format/spb.h"

std::string normaliseResourceName(const std::string& name, bool lowerCase) {
    std::string s = name;
    for (char& c : s) {
        if (c == '/') c = '\\';
        else if (lowerCase && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

namespace {

// Up to `length` bytes of the entry's data, fewer where the file ends.
void readEntryData(ArchiveFile& f, const ArchiveEntry& entry, int prefixLength, uint32_t length,
                   std::vector<uint8_t>& bytes) {
    bytes.clear();
    uint64_t pos = entry.offset + static_cast<uint64_t>(prefixLength);
    if (pos >= f.size()) return;
    bytes.resize(static_cast<size_t>(std::min<uint64_t>(length, f.size() - pos)));
    bytes.resize(f.readAt(pos, bytes.data(), bytes.size()));
}

}  // namespace

std::optional<std::vector<uint8_t>> decodeArchiveEntry(const GameFiles& files, const ArchiveEntry& entry,
                                                       int prefixLength) {
    ArchiveFile f;
    if (!f.open(files, entry.archiveName)) return std::nullopt;
    return decodeArchiveEntry(f, entry, prefixLength);
}

std::optional<std::vector<uint8_t>> decodeArchiveEntry(ArchiveFile& f, const ArchiveEntry& entry, int prefixLength) {
    std::vector<uint8_t> in;
    bool stored = entry.compression == kStored;
    readEntryData(f, entry, prefixLength, stored ? entry.unpackedLength : entry.packedLength, in);
    switch (entry.compression) {
    case kStored:
        return in;
    case kLzss: {
        std::vector<uint8_t> out(std::min<size_t>(entry.unpackedLength, lzssOutputBound(in.size())));
        out.resize(decodeLzss(in.data(), in.size(), out.data(), out.size()));
        return out;
    }
    case kSpb: {
        Surface picture;
        if (!decodeSpb(in.data(), in.size(), picture)) return std::nullopt;
        return bmpFileBytes(picture);
    }
    default:
        return std::vector<uint8_t>{};
    }
}
