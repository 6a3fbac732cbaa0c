#include "archive/format/spb.h"

#include <cstring>

#include "platform/memory_budget.h"

namespace {

// Bits most-significant first; reading past the end sets `overrun` and yields zeros.
struct BitReader {
    const uint8_t* in;
    size_t len;
    size_t byte = 0;
    unsigned bit = 0;  // next bit within in[byte], 0 = most significant
    bool overrun = false;

    uint32_t read(unsigned width) {
        uint32_t v = 0;
        while (width > 0) {
            if (byte >= len) {
                overrun = true;
                return v << width;
            }
            unsigned take = 8 - bit < width ? 8 - bit : width;
            uint32_t chunk = (static_cast<uint32_t>(in[byte]) >> (8 - bit - take)) & ((1u << take) - 1);
            v = (v << take) | chunk;
            width -= take;
            bit += take;
            if (bit == 8) {
                bit = 0;
                ++byte;
            }
        }
        return v;
    }
};

// Walks one plane of the picture in serpentine order: the top row left to right, the next right to
// left, and so on; past the last pixel, stores go nowhere.
struct SerpentineCursor {
    Surface& s;
    int channel;
    int x = 0, y = 0, step = 1;
    uint8_t* p;

    SerpentineCursor(Surface& surface, int plane) : s(surface), channel(plane), p(surface.row(0) + plane) {}
    bool done() const { return y >= s.height; }
    void store(uint8_t v) {
        if (done()) return;
        *p = v;
        x += step;
        if (x < 0 || x >= s.width) {
            step = -step;
            x += step;
            if (++y < s.height) p = s.row(y) + x * 3 + channel;
        } else {
            p += step * 3;
        }
    }
};

// False when the stream ends before the plane's last pixel; fields of pixels past the end of the
// picture may be missing from the stream's tail.
bool decodePlane(BitReader& bits, Surface& s, int channel) {
    SerpentineCursor cur(s, channel);
    uint8_t v = static_cast<uint8_t>(bits.read(8));
    cur.store(v);
    while (!cur.done()) {
        unsigned n = bits.read(3);
        unsigned width = n == 7 ? bits.read(1) + 1 : n + 2;
        if (bits.overrun) return false;
        for (int i = 0; i < 4; ++i) {
            if (n != 0) {
                uint32_t f = bits.read(width);
                if (bits.overrun) return cur.done();
                if (width == 8) v = static_cast<uint8_t>(f);
                else if (f & 1) v = static_cast<uint8_t>(v + (f + 1) / 2);
                else v = static_cast<uint8_t>(v - f / 2);
            }
            cur.store(v);
        }
    }
    return !bits.overrun;
}

}  // namespace

bool decodeSpb(const uint8_t* in, size_t inLen, Surface& out) {
    BitReader bits{in, inLen};
    uint32_t width = bits.read(16), height = bits.read(16);
    if (bits.overrun || width == 0 || height == 0) return false;
    // Every plane needs at least its first value and a 3-bit code per group of four further pixels:
    // a stream too short for that is refused before the picture is allocated.
    uint64_t groups = (static_cast<uint64_t>(width) * height - 1 + 3) / 4;
    if ((static_cast<uint64_t>(inLen) * 8 - 32) < 3 * (8 + 3 * groups)) return false;
    claimMemory(static_cast<size_t>(spbBmpFileSize(width, height)));
    Surface s;
    s.create(static_cast<int>(width), static_cast<int>(height));
    for (int channel = 0; channel < 3; ++channel)  // blue, green, red
        if (!decodePlane(bits, s, channel)) return false;
    out = std::move(s);
    return true;
}

uint64_t spbBmpFileSize(uint64_t width, uint64_t height) {
    return 14 + 40 + (width * 3 + 3) / 4 * 4 * height;
}

std::vector<uint8_t> bmpFileBytes(const Surface& s) {
    const uint32_t headers = 14 + 40;
    const uint32_t imageSize = static_cast<uint32_t>(s.pixels.size());
    claimMemory(headers + imageSize);
    std::vector<uint8_t> b(headers + imageSize, 0);
    auto put16 = [&](size_t at, uint32_t v) {
        b[at] = static_cast<uint8_t>(v);
        b[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, headers + imageSize);
    put32(10, headers);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(s.width));
    put32(22, static_cast<uint32_t>(s.height));  // positive: rows bottom-up, as held
    put16(26, 1);
    put16(28, 24);
    put32(34, imageSize);
    if (imageSize) std::memcpy(b.data() + headers, s.pixels.data(), imageSize);
    return b;
}
