// The script scans' wide and portable forms agree with a byte-at-a-time reference on random bytes
// rich in the bytes they look for, at every start offset and odd length, with the hits on the edges
// of their blocks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/find_bytes.h"

namespace {

const char* referenceFind(const char* p, const char* end, char a, char b) {
    while (p < end && *p != a && *p != b) ++p;
    return p;
}

std::string referenceTextMode(const std::string& in) {
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == 0x1A) break;
        if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') continue;
        out += in[i];
    }
    return out;
}

// Random bytes; one in `rare` is one of the looked-for bytes.
std::string randomBytes(std::mt19937& rng, size_t n, int rare) {
    static const char special[] = {'\r', '\n', 0x1A, '*', '\0'};
    std::string s(n, ' ');
    for (char& c : s)
        c = static_cast<int>(rng() % static_cast<unsigned>(rare)) == 0 ? special[rng() % 5] : static_cast<char>(rng() & 0xFF);
    return s;
}

class ByteScans : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { useWideByteScans(GetParam()); }
    void TearDown() override { useWideByteScans(true); }
};

TEST_P(ByteScans, FindEitherAgreesWithTheReference) {
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        int rare = round % 3 == 0 ? 2 : round % 3 == 1 ? 40 : 400;
        std::string s = randomBytes(rng, rng() % 300, rare);
        const char* end = s.data() + s.size();
        for (size_t from = 0; from <= s.size(); from += 1 + rng() % 7) {
            const char* p = s.data() + from;
            ASSERT_EQ(findEither(p, end, '*', '\0'), referenceFind(p, end, '*', '\0')) << round << " " << from;
            ASSERT_EQ(findEither(p, end, '\r', 0x1A), referenceFind(p, end, '\r', 0x1A)) << round << " " << from;
        }
    }
}

// A single hit at each place of a 200-byte range, scanned from each of the first 70 offsets.
TEST_P(ByteScans, FindEitherFindsAHitAtEveryBlockEdge) {
    for (size_t at = 0; at < 200; ++at) {
        std::string s(200, 'a');
        s[at] = '*';
        const char* end = s.data() + s.size();
        for (size_t from = 0; from < 70; ++from)
            ASSERT_EQ(findEither(s.data() + from, end, '*', '\0'), from <= at ? s.data() + at : end) << at << " " << from;
    }
}

TEST_P(ByteScans, TextModeAgreesWithTheReference) {
    std::mt19937 rng(11);
    for (int round = 0; round < 6000; ++round) {
        int rare = round % 4 == 0 ? 2 : round % 4 == 1 ? 20 : round % 4 == 2 ? 90 : 5000;
        std::string s = randomBytes(rng, rng() % 600, rare);
        if (round % 5 == 0) {
            // Mostly CR LF lines, as games ship them, with a rare 0x1A.
            for (size_t i = 0; i + 1 < s.size(); ++i)
                if (s[i] == 0x1A && rng() % 8) s[i] = 'x';
        }
        std::string want = referenceTextMode(s);
        std::vector<char> buf(s.begin(), s.end());
        size_t n = toTextModeInPlace(buf.data(), buf.size());
        ASSERT_EQ(std::string(buf.data(), n), want) << "round " << round;
    }
}

// CR LF pairs and lone CRs at every place across the blocks, so that the text shrinks by each amount
// at each block edge, well past the point where it has shrunk by a whole block; some end at a 0x1A.
TEST_P(ByteScans, TextModeAtEveryBlockEdge) {
    for (size_t gap = 1; gap < 70; ++gap)
        for (size_t shift = 0; shift < 70; ++shift) {
            std::string s;
            for (size_t i = 0; s.size() < 1000; ++i) {
                s += std::string(i == 0 ? shift : gap, static_cast<char>('a' + i % 26));
                s += (i % 7 == 3) ? "\r" : "\r\n";
            }
            if ((gap + shift) % 5 == 0) s[700 + shift] = 0x1A;
            std::string want = referenceTextMode(s);
            std::vector<char> buf(s.begin(), s.end());
            size_t n = toTextModeInPlace(buf.data(), buf.size());
            ASSERT_EQ(std::string(buf.data(), n), want) << gap << " " << shift;
        }
}

INSTANTIATE_TEST_SUITE_P(WideAndPortable, ByteScans, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return std::string(i.param ? "Wide" : "Portable"); });

}  // namespace
