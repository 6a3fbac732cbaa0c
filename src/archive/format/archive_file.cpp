/*
 * Reads an archive through a stdio stream: big-endian integers and NUL-terminated names one byte
 * at a time, and entry data from any position, clamped to the size recorded at open.
 * readArchiveTable rewinds, skips the prefix, reads the count and data start, then reads that many
 * entry records in order.
 */
#include "archive/format/archive_file.h"

#include <sys/stat.h>

#include "platform/game_files.h"

bool ArchiveFile::open(const GameFiles& files, const std::string& name) {
    UniqueFd fd;
    if (files.open(name, fd) != FileStatus::ok) {
        // Closing here leaves the object empty when the gate refuses, even if another archive was
        // open before.
        close();
        return false;
    }
    return open(std::move(fd));
}

bool ArchiveFile::open(UniqueFd fd) {
    // Closed first, so any failed open below leaves nothing open; only a regular file has a size
    // that readAt can trust.
    close();
    struct stat st {};
    if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    f_ = fdopen(fd.get(), "rb");
    if (!f_) return false;
    // From here the stream closes the descriptor; when fdopen fails, fd still owns it and closes
    // it on return.
    fd.release();  // the stream owns it now
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
}

void ArchiveFile::close() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
    size_ = 0;
}

bool ArchiveFile::readByte(uint8_t& v) {
    int c = getc_unlocked(f_);
    if (c == EOF) return false;
    v = static_cast<uint8_t>(c);
    return true;
}

bool ArchiveFile::readU16(uint32_t& v) {
    uint8_t a, b;
    if (!readByte(a) || !readByte(b)) return false;
    v = static_cast<uint32_t>(a) << 8 | b;
    return true;
}

bool ArchiveFile::readU32(uint32_t& v) {
    uint32_t hi, lo;
    if (!readU16(hi) || !readU16(lo)) return false;
    v = hi << 16 | lo;
    return true;
}

bool ArchiveFile::readName(std::string& name) {
    name.clear();
    for (;;) {
        int c = getc_unlocked(f_);
        if (c == EOF) return false;
        if (c == 0) return true;
        // Checked before appending: a 255-byte name followed by its NUL succeeds, and a 256th byte
        // fails.
        if (name.size() == maxName) return false;
        name += static_cast<char>(c);
    }
}

// Reads rather than seeks, so a prefix longer than the file fails instead of moving past its end.
bool ArchiveFile::skip(uint32_t n) {
    uint8_t ignored;
    for (uint32_t i = 0; i < n; ++i)
        if (!readByte(ignored)) return false;
    return true;
}

bool ArchiveFile::rewind() { return f_ && fseeko(f_, 0, SEEK_SET) == 0; }

size_t ArchiveFile::readAt(uint64_t pos, void* dst, size_t n) {
    if (!f_ || pos >= size_) return 0;
    // For example, size 100, pos 90 and n 20 read 10 bytes.
    if (n > size_ - pos) n = static_cast<size_t>(size_ - pos);
    if (fseeko(f_, static_cast<off_t>(pos), SEEK_SET) != 0) return 0;
    return std::fread(dst, 1, n, f_);
}

bool readArchiveHeader(ArchiveFile& f, int prefixLength, ArchiveHeader& h) {
    return f.skip(static_cast<uint32_t>(prefixLength)) && f.readU16(h.count) && f.readU32(h.dataStart);
}

bool readEntryRecord(ArchiveFile& f, EntryRecord& r) {
    return f.readName(r.name) && f.readByte(r.compression) && f.readU32(r.offset) && f.readU32(r.packedLength) &&
           f.readU32(r.unpackedLength);
}

bool readArchiveTable(ArchiveFile& f, int prefixLength, ArchiveHeader& h, std::vector<EntryRecord>& out) {
    out.clear();
    if (!f.rewind() || !readArchiveHeader(f, prefixLength, h)) return false;
    EntryRecord r;
    for (uint32_t i = 0; i < h.count; ++i) {
        if (!readEntryRecord(f, r)) return false;
        // Each record is kept as soon as it is read, so a later failure leaves the earlier ones in
        // out.
        out.push_back(r);
    }
    return true;
}
