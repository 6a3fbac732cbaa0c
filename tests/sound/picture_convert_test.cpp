// The direct YUV 4:2:0 to BGR converter of movie pictures: its fast form gives the plain form's
// every byte (row tails, odd sizes, rows going upward in memory), and the plain form gives FFmpeg's
// scaler's colours.
#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <vector>

#include "sound/mix/picture_convert.h"

namespace {

// A picture of pseudo-random planes, so every pairing of luma and chroma values turns up.
struct TestPicture {
    int width, height;
    std::vector<uint8_t> planes[3];
    YuvPicture view() const {
        const int cw = (width + 1) / 2;
        return {{planes[0].data(), planes[1].data(), planes[2].data()}, {width, cw, cw}, width, height};
    }
};

TestPicture randomPicture(int width, int height) {
    TestPicture p{width, height, {}};
    uint32_t seed = 12345u + static_cast<uint32_t>(width * 7 + height);
    const size_t sizes[3] = {static_cast<size_t>(width) * height,
                             static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2),
                             static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2)};
    for (int i = 0; i < 3; ++i) {
        p.planes[i].resize(sizes[i]);
        for (uint8_t& b : p.planes[i]) {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(seed >> 24);
        }
    }
    return p;
}

struct Case {
    int width, height;
    bool upward;  // rows written upward in memory, as into a screen surface
};

class PictureConvertSizes : public ::testing::TestWithParam<Case> {};

// Converts a random picture of the case's size by `convert` and compares it with the plain form.
template <typename Convert>
void expectPlainFormsBytes(const Case& c, Convert convert) {
    const TestPicture p = randomPicture(c.width, c.height);
    const int stride = c.width * 3;
    // A guard band around the rows shows any byte written outside the picture.
    std::vector<uint8_t> plain(static_cast<size_t>(stride) * c.height), fast(plain.size() + 2 * 64, 0xA5);
    convertYuv420ToBgrPlain(p.view(), plain.data(), stride);
    uint8_t* first = c.upward ? fast.data() + 64 + static_cast<size_t>(stride) * (c.height - 1) : fast.data() + 64;
    if (!convert(p.view(), first, c.upward ? -stride : stride)) GTEST_SKIP() << "no such form on this processor";
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(fast[static_cast<size_t>(i)], 0xA5);
        ASSERT_EQ(fast[fast.size() - 1 - static_cast<size_t>(i)], 0xA5);
    }
    for (int y = 0; y < c.height; ++y) {
        const uint8_t* row = fast.data() + 64 + static_cast<size_t>(stride) * (c.upward ? c.height - 1 - y : y);
        for (int x = 0; x < stride; ++x)
            ASSERT_EQ(row[x], plain[static_cast<size_t>(y) * stride + x]) << "row " << y << " byte " << x;
    }
}

TEST_P(PictureConvertSizes, FastFormGivesThePlainFormsBytes) {
    expectPlainFormsBytes(GetParam(), [](const YuvPicture& p, uint8_t* d, int s) { return convertYuv420ToBgr(p, d, s); });
}

// Every form, not only the one this processor picks.
TEST_P(PictureConvertSizes, Avx2FormGivesThePlainFormsBytes) {
    expectPlainFormsBytes(GetParam(), [](const YuvPicture& p, uint8_t* d, int s) {
        return convertYuv420ToBgrWith(PictureConvertForm::Avx2, p, d, s);
    });
}

TEST_P(PictureConvertSizes, Avx512FormGivesThePlainFormsBytes) {
    expectPlainFormsBytes(GetParam(), [](const YuvPicture& p, uint8_t* d, int s) {
        return convertYuv420ToBgrWith(PictureConvertForm::Avx512, p, d, s);
    });
}

INSTANTIATE_TEST_SUITE_P(Sizes, PictureConvertSizes,
                         ::testing::Values(Case{640, 480, true}, Case{64, 2, false}, Case{97, 35, true}, Case{161, 5, false},
                                           Case{31, 7, false}, Case{1, 1, false}));

TEST(PictureConvert, PlainFormGivesTheScalersColours) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the scaler's arithmetic differs by processor; compared on x86-64";
#endif
    const TestPicture p = randomPicture(1024, 512);
    const int stride = p.width * 3;
    std::vector<uint8_t> ours(static_cast<size_t>(stride) * p.height), scaler(ours.size());
    convertYuv420ToBgrPlain(p.view(), ours.data(), stride);
    SwsContext* sws = sws_getContext(p.width, p.height, AV_PIX_FMT_YUV420P, p.width, p.height, AV_PIX_FMT_BGR24,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
    ASSERT_NE(sws, nullptr);
    const YuvPicture v = p.view();
    uint8_t* out[4] = {scaler.data(), nullptr, nullptr, nullptr};
    int outStrides[4] = {stride, 0, 0, 0};
    sws_scale(sws, v.planes, v.strides, 0, p.height, out, outStrides);
    sws_freeContext(sws);
    for (size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i], scaler[i]) << "byte " << i;
}

}  // namespace
