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

// Text mode in place, with and without noting the `*` and NUL bytes (after `base` notes already
// there), against the reference.
void expectTextMode(const std::string& in, const std::string& what) {
    std::string want = referenceTextMode(in);
    bool wantEnded = in.find('\x1A') != std::string::npos;
    std::vector<int32_t> wantNotes = {-5};
    const int32_t base = 1000 + static_cast<int32_t>(in.size() % 7);
    for (size_t i = 0; i < want.size(); ++i)
        if (want[i] == '*' || want[i] == '\0') wantNotes.push_back(base + static_cast<int32_t>(i));
    for (bool noting : {false, true}) {
        std::vector<char> buf(in.begin(), in.end());
        std::vector<int32_t> notes = {-5};
        TextMode t = toTextModeInPlace(buf.data(), buf.size(), noting ? &notes : nullptr, base);
        ASSERT_EQ(std::string(buf.data(), t.size), want) << what;
        ASSERT_EQ(t.ended, wantEnded) << what;
        if (noting) {
            ASSERT_EQ(notes, wantNotes) << what;
        }
    }
}

// Random bytes; one in `rare` is one of the looked-for bytes.
std::string randomBytes(std::mt19937& rng, size_t n, int rare) {
    static const char special[] = {'\r', '\n', 0x1A, '*', '\0'};
    std::string s(n, ' ');
    for (char& c : s)
        c = static_cast<int>(rng() % static_cast<unsigned>(rare)) == 0 ? special[rng() % 5] : static_cast<char>(rng() & 0xFF);
    return s;
}

class ByteScans : public testing::TestWithParam<ByteScanForm> {
protected:
    void SetUp() override {
        if (!useByteScans(GetParam())) {
            GTEST_SKIP() << "this processor lacks the form";
        }
    }
    void TearDown() override { useByteScans(best); }
    static ByteScanForm best;
};
ByteScanForm ByteScans::best = processorHasByteScans(ByteScanForm::Avx512) ? ByteScanForm::Avx512
                               : processorHasByteScans(ByteScanForm::Avx2) ? ByteScanForm::Avx2
                                                                             : ByteScanForm::Portable;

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
        expectTextMode(s, "round " + std::to_string(round));
    }
}

// CR LF pairs and lone CRs at every place across the blocks, so that the text shrinks by each amount
// at each block edge, well past the point where it has shrunk by a whole block; some end at a 0x1A,
// some have a `*` far into the text.
TEST_P(ByteScans, TextModeAtEveryBlockEdge) {
    for (size_t gap = 1; gap < 70; ++gap)
        for (size_t shift = 0; shift < 70; ++shift) {
            std::string s;
            for (size_t i = 0; s.size() < 1000; ++i) {
                s += std::string(i == 0 ? shift : gap, static_cast<char>('a' + i % 26));
                s += (i % 7 == 3) ? "\r" : "\r\n";
            }
            if ((gap + shift) % 5 == 0) s[700 + shift] = 0x1A;
            if (gap % 3 == 0) s[500 + shift] = '*';  // a mark where the text has shrunk
            expectTextMode(s, std::to_string(gap) + " " + std::to_string(shift));
        }
}

INSTANTIATE_TEST_SUITE_P(EveryForm, ByteScans,
                         testing::Values(ByteScanForm::Portable, ByteScanForm::Avx2, ByteScanForm::Avx512),
                         [](const testing::TestParamInfo<ByteScanForm>& i) {
                             return std::string(i.param == ByteScanForm::Portable ? "Portable"
                                                : i.param == ByteScanForm::Avx2   ? "Avx2"
                                                                                  : "Avx512");
                         });

}  // namespace
