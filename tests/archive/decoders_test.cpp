// The LZSS and spb decoders on handmade bit streams, and the LZSS encoder round trip.
#include <gtest/gtest.h>

#include <random>

#include "archive/format/lzss.h"
#include "archive/format/spb.h"
#include "archive_fixtures.h"

namespace {

std::string lzss(const std::string& stream, size_t outLen) {
    std::string out(outLen, '\0');
    size_t n = decodeLzss(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(),
                          reinterpret_cast<uint8_t*>(out.data()), out.size());
    out.resize(n);
    return out;
}

struct LzssCase {
    const char* what;
    const char* stream;
    size_t outLen;
    const char* expected;
};

TEST(Lzss, DecodesTokensThroughTheRing) {
    const LzssCase cases[] = {
        {"copy of 5 from ring position 0: five spaces", "0 00000000 0011", 5, "     "},
        {"literal, then a copy overlapping the write position repeats it", "1 01100001  0 11101111 0010", 5,
         "aaaaa"},
        {"a copy runs from the initial spaces into the bytes just written",
         "1 01111000  1 01111001  0 11101101 0011", 7, "xy  xy "},
        {"output beyond the unpacked length is discarded", "0 00000000 0011", 3, "   "},
        {"the stream ends in the middle of a token", "1 01100001  0 1110", 5, "a"},
        {"no bytes at all", "", 4, ""},
    };
    for (const LzssCase& c : cases) EXPECT_EQ(lzss(bits(c.stream), c.outLen), c.expected) << c.what;
}

TEST(Lzss, EncoderRoundTripsAndCompresses) {
    std::mt19937 rng(7);
    std::string data = "    leading spaces match the initial ring\n";
    for (int i = 0; i < 3000; ++i) data += static_cast<char>(rng());                        // noise
    data += std::string(5000, '\x7f');                                                     // a flat run
    for (int i = 0; i < 2000; ++i) data += "pixel" + std::to_string(i % 37) + ",";         // near repeats
    for (int i = 0; i < 20000; ++i) data += static_cast<char>((i / 3) % 7 == 0 ? rng() : i % 251);  // mixed
    const auto* in = reinterpret_cast<const uint8_t*>(data.data());
    std::vector<uint8_t> packed = encodeLzss(in, data.size());
    std::string back(data.size(), '\0');
    size_t n = decodeLzss(packed.data(), packed.size(), reinterpret_cast<uint8_t*>(back.data()), back.size());
    EXPECT_EQ(n, data.size());
    EXPECT_TRUE(back == data);
    EXPECT_LT(packed.size(), data.size() * 3 / 4);
    EXPECT_LE(data.size(), lzssOutputBound(packed.size()));
    EXPECT_TRUE(encodeLzss(in, 0).empty());
}

// A 16-bit width and height, then per plane a first value and groups of four.
std::string spbStream(int w, int h, const std::string& planes) {
    std::string header;
    for (int v : {w, h})
        for (int b = 15; b >= 0; --b) header += ((v >> b) & 1) ? '1' : '0';
    return bits(header + planes);
}

struct Pixel {
    int b, g, r;
};

Pixel at(const Surface& s, int x, int y) {
    const uint8_t* p = s.row(y) + x * 3;
    return {p[0], p[1], p[2]};
}

TEST(Spb, AllZeroCodesFillEachPlaneWithItsFirstValue) {
    // 4 x 2: the first value, then two groups (pixels 2-5 and 6-9, the last past the end).
    std::string planes = "00001010 000 000"   // blue 10
                         "00010100 000 000"   // green 20
                         "00011110 000 000";  // red 30
    Surface s;
    ASSERT_TRUE(decodeSpb(reinterpret_cast<const uint8_t*>(spbStream(4, 2, planes).data()),
                          spbStream(4, 2, planes).size(), s));
    ASSERT_EQ(s.width, 4);
    ASSERT_EQ(s.height, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            Pixel p = at(s, x, y);
            EXPECT_EQ(p.b, 10);
            EXPECT_EQ(p.g, 20);
            EXPECT_EQ(p.r, 30);
        }
}

TEST(Spb, VisitsPixelsInSerpentineOrderAndDiscardsThePastEnd) {
    // 3 x 2, blue counts up by one per visited pixel (3-bit fields, f = 1 adds 1); the second group's
    // last three values fall past the picture and are dropped.
    std::string blue = "00000000 001 001 001 001 001  001 001 001 001 001";
    std::string stream = spbStream(3, 2, blue + "00000000 000 000" + "00000000 000 000");
    Surface s;
    ASSERT_TRUE(decodeSpb(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), s));
    int expected[2][3] = {{0, 1, 2}, {5, 4, 3}};  // top row left to right, the next right to left
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(at(s, x, y).b, expected[y][x]) << x << "," << y;
    // Bottom-up rows: the top row is stored last.
    EXPECT_EQ(s.pixels[static_cast<size_t>(s.stride) + 3], 1);
}

TEST(Spb, FieldWidthsAndSteps) {
    // 1 x 5: one group of four after the first value.
    std::string blue = "01100100 111 1 01 10 11 00";                      // 2-bit fields: +1, -1, +2, -0
    std::string green = "00000000 110 00000001 00000010 11111111 00000100";  // 8-bit fields set the value
    std::string red = "11111111 111 0 1 1 0 1";                         // 1-bit fields: +1 wraps to 0
    std::string stream = spbStream(1, 5, blue + green + red);
    Surface s;
    ASSERT_TRUE(decodeSpb(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), s));
    int b[] = {100, 101, 100, 102, 102}, g[] = {0, 1, 2, 255, 4}, r[] = {255, 0, 1, 1, 2};
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(at(s, 0, y).b, b[y]) << y;
        EXPECT_EQ(at(s, 0, y).g, g[y]) << y;
        EXPECT_EQ(at(s, 0, y).r, r[y]) << y;
    }
}

TEST(Spb, RefusesTruncatedAndLyingStreams) {
    Surface s;
    std::string whole = spbStream(4, 2, "00001010 000 000 00010100 000 000 00011110 000 000");
    for (size_t cut = 0; cut + 1 < whole.size(); ++cut)
        EXPECT_FALSE(decodeSpb(reinterpret_cast<const uint8_t*>(whole.data()), cut, s)) << cut;
    std::string huge = spbStream(65535, 65535, "00000000 000");  // claims 4 G pixels
    EXPECT_FALSE(decodeSpb(reinterpret_cast<const uint8_t*>(huge.data()), huge.size(), s));
    std::string empty = spbStream(0, 3, "");
    EXPECT_FALSE(decodeSpb(reinterpret_cast<const uint8_t*>(empty.data()), empty.size(), s));
    EXPECT_EQ(s.width, 0);
}

TEST(Spb, BmpFileBytesHoldTheRowsAsStored) {
    Surface s;
    s.create(3, 2);
    s.row(0)[0] = 7;
    std::vector<uint8_t> bmp = bmpFileBytes(s);
    ASSERT_EQ(bmp.size(), 54u + 2 * 12);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[28], 24);                // bits per pixel
    EXPECT_EQ(bmp[54 + 12], 7);            // the top row comes last
}

}  // namespace
