// velmora-arc: lists, extracts and builds resource archives (arc.kpa …) for game authors.
// Names are shown and taken in UTF-8 and kept in the archive in Shift-JIS, as the engine reads them.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/format/archive_file.h"
#include "archive/format/lzss.h"
#include "platform/game_files.h"
#include "core/sjis.h"

namespace {

const char* usage =
    "Usage: velmora-arc COMMAND [--prefix N] ARGUMENTS\n"
    "\n"
    "  list    [--prefix N] ARCHIVE                one line per entry: name, compression, packed and\n"
    "                                             unpacked length, separated by tabs\n"
    "  extract [--prefix N] ARCHIVE NAME OUTFILE  writes the entry's decoded bytes (an spb picture as\n"
    "                                             a 24-bit BMP); NAME is found as the engine finds it\n"
    "  pack    [--prefix N] ARCHIVE FOLDER        packs every file under FOLDER, named by its path with\n"
    "                                             '\\' and lower-case letters; .bmp files are LZSS-\n"
    "                                             compressed, others stored\n"
    "\n"
    "  --prefix N   prefix bytes before the header: 1 for games using kp2, 2 for kp3, 3 for both\n"
    "  --help       this text\n";

// Runtime failures exit with 1, command-line mistakes with 2 through usageError.
int fail(const std::string& message) {
    std::fprintf(stderr, "velmora-arc: %s\n", message.c_str());
    return 1;
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "velmora-arc: %s\nTry 'velmora-arc --help'.\n", message.c_str());
    return 2;
}

// Bytes below 0x80 read the same in UTF-8 and Shift-JIS, so such names skip conversion.
bool isAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// UTF-8 text to the archive's Shift-JIS; bytes that are not UTF-8 of a Shift-JIS text stay as they are.
std::string toArchiveName(const std::string& utf8) {
    if (isAscii(utf8)) return utf8;
    // Keeps the Shift-JIS form only if converting it back yields the same UTF-8. Otherwise the
    // original bytes are kept, so a name with characters Shift-JIS lacks passes through raw.
    std::string sjis = utf8ToSjis(utf8);
    return sjisToUtf8(sjis) == utf8 ? sjis : utf8;
}

std::string toDisplayName(const std::string& sjis) {
    if (isAscii(sjis)) return sjis;
    std::string utf8 = sjisToUtf8(sjis);
    // The same round-trip test in the other direction: a name that does not decode back to its own
    // bytes is shown as stored.
    return utf8ToSjis(utf8) == sjis ? utf8 : sjis;
}

std::string compressionName(uint8_t c) {
    switch (c) {
    case kStored: return "stored";
    case kSpb: return "spb";
    case kLzss: return "lzss";
    // Unknown codes are printed as their number.
    default: return std::to_string(c);
    }
}

// The user's own archive, named on the command line.
bool openArchive(ArchiveFile& f, const std::string& path) {
    UniqueFd fd;
    return openRegularFile(path, fd) == FileStatus::ok && f.open(std::move(fd));
}

int list(const std::string& archive, int prefix) {
    ArchiveHeader h;
    std::vector<EntryRecord> entries;
    ArchiveFile f;
    if (!openArchive(f, archive)) return fail("cannot open " + archive);
    // false means the table ended early. entries still holds the readable records, which are
    // printed before the error and its exit code 1.
    bool whole = readArchiveTable(f, prefix, h, entries);
    for (const EntryRecord& r : entries)
        std::printf("%s\t%s\t%u\t%u\n", toDisplayName(r.name).c_str(), compressionName(r.compression).c_str(),
                    r.packedLength, r.unpackedLength);
    if (!whole)
        return fail(archive + ": the table ends early (" + std::to_string(entries.size()) + " of " +
                    std::to_string(h.count) + " entries readable)");
    return 0;
}

int extract(const std::string& archive, int prefix, const std::string& name, const std::string& outFile) {
    ArchiveHeader h;
    std::vector<EntryRecord> entries;
    ArchiveFile f;
    if (!openArchive(f, archive)) return fail("cannot open " + archive);
    // The result is not checked, so entries from a truncated table can still be extracted.
    readArchiveTable(f, prefix, h, entries);
    // The wanted name goes through the same normalisation that pack applies. Table names are only
    // lower-cased in ASCII before comparison.
    std::string wanted = normaliseResourceName(toArchiveName(name), true);
    for (const EntryRecord& r : entries) {
        if (lowerAscii(r.name) != wanted) continue;
        // Codes above kLzss are rejected before any decoding is tried.
        if (r.compression > kLzss)
            return fail(name + ": unknown compression " + std::to_string(r.compression));
        // The entry's offset counts from the data start; their sum is taken in 64 bits, so it
        // cannot wrap at 32 bits.
        ArchiveEntry entry{archive, r.compression, uint64_t{h.dataStart} + r.offset, r.packedLength,
                           r.unpackedLength};
        // Set non-zero when the entry claims more than maxResourceBytes; the message gives that
        // limit in MB by shifting right 20 bits.
        uint64_t tooLarge = 0;
        std::optional<std::vector<uint8_t>> bytes = decodeArchiveEntry(f, entry, prefix, &tooLarge);
        if (tooLarge)
            return fail(name + ": the entry claims " + std::to_string(tooLarge) + " bytes, more than the " +
                        std::to_string(maxResourceBytes >> 20) + " MB a resource may have");
        if (!bytes) return fail(name + ": the entry's picture is damaged");
        // A short result is only a warning, and the bytes that were decoded are still written; spb
        // entries are left out of this check.
        if (bytes->size() < r.unpackedLength && r.compression != kSpb)
            std::fprintf(stderr, "velmora-arc: warning: %s: the entry ends early (%zu of %u bytes)\n",
                         name.c_str(), bytes->size(), r.unpackedLength);
        if (!writeFileAtomically(outFile, bytes->data(), bytes->size())) return fail("cannot write " + outFile);
        return 0;
    }
    return fail(name + ": no such entry in " + archive);
}

struct PackFile {
    std::string name;  // as stored
    std::string path;  // on disk
    uint8_t compression = kStored;
    std::vector<uint8_t> packed;  // compressed bitmaps; stored files are copied when written
    uint32_t packedLength = 0, unpackedLength = 0;
};

// Walks the folder depth-first, adding regular files with their slash-joined relative path,
// normalised as the engine finds names. Names are sorted, so the archive order does not depend on
// readdir. Entries that fail stat, and anything neither a directory nor a regular file, are
// skipped silently. The file matching skip's device and inode is left out.
bool collect(const std::string& dir, const std::string& relative, const struct stat& skip,
             std::vector<PackFile>& out, std::string& error) {
    DIR* d = opendir(dir.c_str());
    if (!d) {
        error = "cannot read the folder " + dir;
        return false;
    }
    std::vector<std::string> names;
    while (dirent* de = readdir(d))
        if (std::strcmp(de->d_name, ".") != 0 && std::strcmp(de->d_name, "..") != 0) names.push_back(de->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        std::string path = dir + "/" + n, rel = relative.empty() ? n : relative + "/" + n;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (!collect(path, rel, skip, out, error)) return false;
        } else if (S_ISREG(st.st_mode) && !(st.st_dev == skip.st_dev && st.st_ino == skip.st_ino)) {
            out.push_back({normaliseResourceName(toArchiveName(rel), true), path});
        }
    }
    return true;
}

// Case-insensitive, so .BMP and .Bmp count too.
bool endsWithBmp(const std::string& name) {
    return name.size() >= 4 && lowerAscii(name.substr(name.size() - 4)) == ".bmp";
}

// Big-endian: put32 writes 0x12345678 as 12 34 56 78.
void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}

int pack(const std::string& archive, int prefix, const std::string& folder) {
    struct stat self {};
    stat(archive.c_str(), &self);  // an older archive inside the folder is not packed into itself
    std::vector<PackFile> files;
    std::string error;
    if (!collect(folder, "", self, files, error)) return fail(error);
    // The entry count is a 16-bit field.
    if (files.size() > 0xFFFF) return fail("too many files (at most 65535)");

    // 6 bytes for the 2-byte count and the 4-byte table size; the prefix bytes are not counted.
    // Each entry then adds its name, a NUL and 13 bytes: one for the compression and three 32-bit
    // numbers. "a.bmp" adds 5 + 1 + 13 = 19.
    uint64_t tableSize = 6, dataSize = 0;
    for (PackFile& f : files) {
        if (f.name.size() > ArchiveFile::maxName) return fail(f.path + ": the name is longer than 255 bytes");
        std::vector<char> bytes;
        if (!readWholeFile(f.path, bytes)) return fail("cannot read " + f.path);
        if (bytes.size() > UINT32_MAX) return fail(f.path + ": larger than 4 GB");
        f.unpackedLength = static_cast<uint32_t>(bytes.size());
        f.packedLength = f.unpackedLength;
        if (endsWithBmp(f.name)) {  // the engine loads bitmaps only compressed
            f.compression = kLzss;
            f.packed = encodeLzss(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            f.packedLength = static_cast<uint32_t>(f.packed.size());
        }
        tableSize += f.name.size() + 1 + 13;
        dataSize += f.packedLength;
    }
    // Offsets and the table size are 32-bit fields, so the whole archive must fit in 4 GB.
    if (tableSize + dataSize > UINT32_MAX) return fail("the archive would be larger than 4 GB");

    // The prefix bytes come first as zeros, then the count and the table size.
    std::vector<uint8_t> head(static_cast<size_t>(prefix), 0);
    put16(head, static_cast<uint32_t>(files.size()));
    put32(head, static_cast<uint32_t>(tableSize));
    // Offsets count from the end of the table, each one the sum of the packed lengths before it.
    uint32_t offset = 0;
    for (const PackFile& f : files) {
        head.insert(head.end(), f.name.begin(), f.name.end());
        head.push_back(0);
        head.push_back(f.compression);
        put32(head, offset);
        put32(head, f.packedLength);
        put32(head, f.unpackedLength);
        offset += f.packedLength;
    }

    // Written aside and renamed, so a failed run never leaves half an archive.
    std::string aside = archive + ".tmp" + std::to_string(getpid());
    FILE* out = std::fopen(aside.c_str(), "wb");
    if (!out) return fail("cannot create " + archive);
    bool ok = std::fwrite(head.data(), 1, head.size(), out) == head.size();
    for (const PackFile& f : files) {
        if (!ok) break;
        if (f.compression == kLzss) {
            ok = std::fwrite(f.packed.data(), 1, f.packed.size(), out) == f.packed.size();
        } else {
            std::vector<char> bytes;
            // Stored files are read again here. A file whose size changed since the first pass
            // fails the run instead of spoiling the offsets already written.
            ok = readWholeFile(f.path, bytes) && bytes.size() == f.unpackedLength &&
                 std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        }
    }
    // Flush, fsync and close each run even after an earlier failure, so the file is always closed
    // before any rename.
    ok = std::fflush(out) == 0 && ok;
    ok = fsync(fileno(out)) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    // On any failure the aside file is removed and the old archive stays untouched.
    if (!ok || std::rename(aside.c_str(), archive.c_str()) != 0) {
        std::remove(aside.c_str());
        return fail("cannot write " + archive);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    int prefix = 0;
    // Options may appear anywhere among the arguments; everything else is collected in order as
    // the command and its operands.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (a == "--prefix") {
            if (i + 1 >= argc) return usageError("--prefix needs a number from 0 to 3");
            std::string n = argv[++i];
            // Only a single digit from 0 to 3 is accepted.
            if (n.size() != 1 || n[0] < '0' || n[0] > '3') return usageError("--prefix needs a number from 0 to 3");
            prefix = n[0] - '0';
        } else if (a.size() > 1 && a[0] == '-') {
            return usageError("unknown option " + a);
        } else {
            args.push_back(a);
        }
    }
    if (args.empty()) return usageError("no command given");
    const std::string& cmd = args[0];
    // Each command is accepted only with its exact count of operands.
    if (cmd == "list" && args.size() == 2) return list(args[1], prefix);
    if (cmd == "extract" && args.size() == 4) return extract(args[1], prefix, args[2], args[3]);
    if (cmd == "pack" && args.size() == 3) return pack(args[1], prefix, args[2]);
    if (cmd == "list" || cmd == "extract" || cmd == "pack") return usageError("wrong number of arguments for " + cmd);
    return usageError("unknown command " + cmd);
}
