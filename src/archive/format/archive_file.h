// Reading archive files: the header, the entry records and entry data, every read checked against
// the file's size so that a truncated or lying archive ends the read instead of going past it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_gate.h"

class GameFiles;

class ArchiveFile {
public:
    ArchiveFile() = default;
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;
    ~ArchiveFile() { close(); }

    // An archive of the game, through the folder's gate.
    bool open(const GameFiles& files, const std::string& name);
    // A regular file already open (the archive tool opens the user's own files).
    bool open(UniqueFd fd);
    void close();
    uint64_t size() const { return size_; }

    // Big-endian integers; false on a short read.
    bool readByte(uint8_t& v);
    bool readU16(uint32_t& v);
    bool readU32(uint32_t& v);
    // A NUL-terminated name of at most maxName bytes; false when the file ends first or the name is longer.
    bool readName(std::string& name);
    bool skip(uint32_t n);
    // Back to the first byte; false when nothing is open.
    bool rewind();
    // Up to n bytes from file position pos; fewer where the file ends.
    size_t readAt(uint64_t pos, void* dst, size_t n);

    static constexpr size_t maxName = 255;

private:
    FILE* f_ = nullptr;
    uint64_t size_ = 0;
};

struct ArchiveHeader {
    uint32_t count = 0;      // entry records
    uint32_t dataStart = 0;  // D, counted from the end of the prefix
};

struct EntryRecord {
    std::string name;  // as stored
    uint8_t compression = 0;
    uint32_t offset = 0;  // relative to D
    uint32_t packedLength = 0;
    uint32_t unpackedLength = 0;
};

// Skips the prefix bytes and reads the count and data start.
bool readArchiveHeader(ArchiveFile& f, int prefixLength, ArchiveHeader& h);
bool readEntryRecord(ArchiveFile& f, EntryRecord& r);
// The whole table of an open archive, read from its start; false when it ends early (records read
// so far kept).
bool readArchiveTable(ArchiveFile& f, int prefixLength, ArchiveHeader& h, std::vector<EntryRecord>& out);
