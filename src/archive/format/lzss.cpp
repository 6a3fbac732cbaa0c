#include "archive/format/lzss.h"

#include <cstring>

namespace {

constexpr unsigned ringStart = 239;  // the write position of the first output byte
constexpr size_t minCopy = 2, maxCopy = 17;

// The ring before anything is written: spaces at 0-238; 239-255 hold no defined value (zero here).
inline uint8_t initialRingByte(unsigned pos) { return pos < ringStart ? 0x20 : 0; }

}  // namespace

size_t lzssOutputBound(size_t inLen) { return inLen / 13 * 8 * maxCopy + 8 * maxCopy; }

// The ring always holds the last 256 bytes written, so a copy from ring position p is a copy from
// the output at a fixed distance d = (write position - p) mod 256 (256 when zero). Only distances
// reaching before the first output byte read the ring's initial contents.
size_t decodeLzss(const uint8_t* in, size_t inLen, uint8_t* out, size_t outLen) {
    uint64_t bits = 0;  // unread bits, left-aligned; below them may lie the next input bits already
    unsigned count = 0;
    size_t ip = 0, op = 0;
    while (op < outLen) {
        if (count < 17) {
            if (inLen - ip >= 8) {  // eight bytes at once; only whole bytes are counted as read
                uint64_t w;
                std::memcpy(&w, in + ip, 8);
                bits |= __builtin_bswap64(w) >> count;
                ip += (63 - count) >> 3;
                count |= 56;
            } else {
                while (count <= 56 && ip < inLen) {
                    bits |= static_cast<uint64_t>(in[ip++]) << (56 - count);
                    count += 8;
                }
            }
        }
        if (count < 9) break;
        if (bits >> 63) {  // literal
            out[op++] = static_cast<uint8_t>(bits >> 55);
            bits <<= 9;
            count -= 9;
            continue;
        }
        if (count < 13) break;
        unsigned p = static_cast<unsigned>(bits >> 55) & 0xFF;
        size_t n = (static_cast<size_t>(bits >> 51) & 0xF) + minCopy;
        bits <<= 13;
        count -= 13;
        size_t d = (ringStart + op - p) & 0xFF;
        if (d == 0) d = 256;
        if (op >= d && d >= 16 && outLen - op >= maxCopy) {
            // Far enough back for one fixed-size copy; bytes beyond n are rewritten before use.
            const uint8_t* src = out + op - d;
            std::memcpy(out + op, src, 16);
            out[op + 16] = src[16];
            op += n;
            continue;
        }
        if (n > outLen - op) n = outLen - op;
        if (op >= d) {
            const uint8_t* src = out + op - d;
            for (size_t k = 0; k < n; ++k) out[op + k] = src[k];  // overlapping: repeats what it writes
        } else {
            for (size_t k = 0; k < n; ++k) {
                size_t from = op + k;
                out[op + k] = from >= d ? out[from - d] : initialRingByte((p + k) & 0xFF);
            }
        }
        op += n;
    }
    return op;
}

namespace {

struct BitWriter {
    std::vector<uint8_t> bytes;
    uint32_t acc = 0;
    unsigned count = 0;
    void put(uint32_t value, unsigned width) {
        acc = (acc << width) | (value & ((1u << width) - 1));
        count += width;
        while (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<uint8_t>(acc >> count));
        }
    }
    void flush() {
        if (count) bytes.push_back(static_cast<uint8_t>(acc << (8 - count)));
        count = 0;
    }
};

}  // namespace

// Greedy parse over hash chains of two-byte prefixes. The data is seen behind 256 virtual bytes that
// mirror the ring before the first write: the spaces at ring positions 0-238 may be matched, the
// undefined positions 239-255 never.
std::vector<uint8_t> encodeLzss(const uint8_t* data, size_t size) {
    constexpr size_t virtualStart = 256;
    constexpr size_t firstDefined = virtualStart - ringStart;  // buffer index of ring position 0
    std::vector<uint8_t> buf(firstDefined, 0);
    buf.resize(virtualStart, 0x20);
    buf.insert(buf.end(), data, data + size);

    constexpr size_t none = SIZE_MAX;
    std::vector<size_t> head(65536, none), prev(buf.size(), none);
    auto key = [&](size_t i) { return static_cast<size_t>(buf[i]) << 8 | buf[i + 1]; };
    auto insert = [&](size_t i) {
        if (i + 1 >= buf.size()) return;
        size_t k = key(i);
        prev[i] = head[k];
        head[k] = i;
    };
    for (size_t i = firstDefined; i < virtualStart; ++i) insert(i);

    BitWriter w;
    w.bytes.reserve(size + size / 8 + 16);
    size_t pos = virtualStart;
    const size_t end = buf.size();
    while (pos < end) {
        size_t bestLen = 0, bestFrom = 0;
        size_t limit = end - pos < maxCopy ? end - pos : maxCopy;
        if (limit >= minCopy) {
            size_t lowest = pos - 256 > firstDefined ? pos - 256 : firstDefined;
            for (size_t c = head[key(pos)]; c != none && c >= lowest; c = prev[c]) {
                size_t len = 0;
                while (len < limit && buf[c + len] == buf[pos + len]) ++len;  // may run into pos: overlap
                if (len > bestLen) {
                    bestLen = len;
                    bestFrom = c;
                    if (len == limit) break;
                }
            }
        }
        if (bestLen >= minCopy) {
            size_t out = pos - virtualStart;
            size_t d = pos - bestFrom;  // 1-256
            unsigned ringPos = static_cast<unsigned>((ringStart + out - d) & 0xFF);
            w.put(0, 1);
            w.put(ringPos, 8);
            w.put(static_cast<uint32_t>(bestLen - minCopy), 4);
            for (size_t k = 0; k < bestLen; ++k) insert(pos + k);
            pos += bestLen;
        } else {
            w.put(1, 1);
            w.put(buf[pos], 8);
            insert(pos);
            ++pos;
        }
    }
    w.flush();
    return w.bytes;
}
