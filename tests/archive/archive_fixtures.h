// Handmade archives and bit streams for the archive tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// "0 0000 0011" -> bytes, most significant bit first, the last byte padded with zeros.
inline std::string bits(const std::string& text) {
    std::string out;
    int n = 0;
    unsigned acc = 0;
    for (char c : text) {
        if (c != '0' && c != '1') continue;
        acc = acc << 1 | static_cast<unsigned>(c - '0');
        if (++n == 8) {
            out += static_cast<char>(acc);
            n = 0;
            acc = 0;
        }
    }
    if (n) out += static_cast<char>(acc << (8 - n));
    return out;
}

struct FixtureEntry {
    std::string name;
    std::string data;  // as stored
    uint8_t compression = 0;
    int64_t unpacked = -1;  // -1: the data's length
    int64_t packed = -1;    // the packed length recorded; -1: the data's length
};

inline void putBigEndian(std::string& b, uint32_t v, int width) {
    for (int i = width - 1; i >= 0; --i) b += static_cast<char>(v >> (8 * i));
}

// An archive: `prefix` bytes of 'P', count, data start, records, then the data in record order.
inline std::string makeArchive(const std::vector<FixtureEntry>& entries, int prefix = 0) {
    std::string table, data;
    for (const FixtureEntry& e : entries) {
        table += e.name;
        table += '\0';
        table += static_cast<char>(e.compression);
        putBigEndian(table, static_cast<uint32_t>(data.size()), 4);
        putBigEndian(table, static_cast<uint32_t>(e.packed < 0 ? e.data.size() : e.packed), 4);
        putBigEndian(table, static_cast<uint32_t>(e.unpacked < 0 ? e.data.size() : e.unpacked), 4);
        data += e.data;
    }
    std::string out(static_cast<size_t>(prefix), 'P');
    putBigEndian(out, static_cast<uint32_t>(entries.size()), 2);
    putBigEndian(out, static_cast<uint32_t>(6 + table.size()), 4);
    return out + table + data;
}

// The layout read by the built-in "velmunarc.dll" reader: count, data start, name, offset, length
// (the entry's `unpacked`, when given, is the length recorded).
inline std::string makePluginArchive(const std::vector<FixtureEntry>& entries) {
    std::string table, data;
    for (const FixtureEntry& e : entries) {
        table += e.name;
        table += '\0';
        putBigEndian(table, static_cast<uint32_t>(data.size()), 4);
        putBigEndian(table, static_cast<uint32_t>(e.unpacked < 0 ? e.data.size() : e.unpacked), 4);
        data += e.data;
    }
    std::string out;
    putBigEndian(out, static_cast<uint32_t>(entries.size()), 2);
    putBigEndian(out, static_cast<uint32_t>(6 + table.size()), 4);
    return out + table + data;
}
