// The row kernels against the blend table, pixel by pixel, on random pictures, masks, opacities,
// widths and placements (clipped at every edge), in their wide and portable forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/blend_rows.h"
#include "core/rect.h"
#include "core/surface.h"

namespace {

// Mixes source byte s with destination byte d by summing two lookups in the blend table: the
// source weighted by 255 - keep and the destination by keep. For example, keep 0 gives t[255][s] +
// t[0][d]. The cast keeps only the low 8 bits of the sum.
uint8_t tableMix(uint8_t s, uint8_t d, int keep) {
    const auto& t = blendTable().t;
    return static_cast<uint8_t>(t[255 - keep][s] + t[keep][d]);
}

// Fills every byte of the surface with the low byte of a generator draw. The fixed seeds keep a
// failing round reproducible.
void randomise(Surface& s, std::mt19937& rng) {
    for (uint8_t& b : s.pixels) b = static_cast<uint8_t>(rng());
}

// Masks as pictures have them: runs of fully transparent and fully opaque pixels (the kernels' short
// cuts) among any values.
void randomMask(ImageSurface& img, std::mt19937& rng) {
    // The mask byte of colour pixel x is byte 0 of the pixel visibleWidth columns further right.
    // The other mask bytes keep their random values.
    int w = img.visibleWidth();
    for (int y = 0; y < img.height(); ++y) {
        int run = 0, value = 0;
        for (int x = 0; x < w; ++x) {
            // run starts at 0, so the first pixel of each row picks a new run. A run value of r
            // then covers r + 1 pixels: with r = 0 the very next pixel picks again.
            if (run-- <= 0) {
                run = static_cast<int>(rng() % 40);
                int kind = static_cast<int>(rng() % 3);
                // Kind 0 gives transparent 0, kind 1 gives 255, and kind 2 gives -1. The -1 means
                // each pixel of the run draws its own random byte.
                value = kind == 0 ? 0 : kind == 1 ? 255 : -1;
            }
            img.dib.at(w + x, y)[0] = static_cast<uint8_t>(value < 0 ? rng() : static_cast<unsigned>(value));
        }
    }
}

// drawImage worked out one target pixel at a time: the pixel is drawn when it lies in the clip, the
// screen, the target and the picture.
Surface expectedDraw(const ImageSurface& img, const Surface& before, const Rect& clip, int x, int y, int screenW, int screenH) {
    // Starts from a copy of the target, so pixels that fail any test keep their old value, just as
    // drawImage must leave them.
    Surface out = before;
    int w = img.visibleWidth();
    for (int ty = 0; ty < out.height; ++ty)
        for (int tx = 0; tx < out.width; ++tx) {
            // The clip is inclusive on all four sides (a pixel at clip.right or clip.bottom is
            // drawn), while the screen bounds are exclusive.
            if (tx < clip.left || tx > clip.right || ty < clip.top || ty > clip.bottom || tx >= screenW || ty >= screenH) continue;
            int px = tx - x, py = ty - y;
            if (px < 0 || px >= w || py < 0 || py >= img.height()) continue;
            const uint8_t* c = img.dib.at(px, py);
            uint8_t* d = out.at(tx, ty);
            int keep;
            // In alpha mode the mask value m is the destination's weight. With an opacity, the
            // source's weight 255 - m is scaled by the opacity through the table, and the
            // destination keeps the rest.
            if (img.mode == ModeAlpha) {
                int m = img.dib.at(w + px, py)[0];
                keep = img.opacity < 0 ? m : 255 - blendTable().t[255 - m][img.opacity];
            } else {
                // A copy picture gives the destination weight 0 without an opacity, and 255 -
                // opacity with one.
                keep = img.opacity < 0 ? 0 : 255 - img.opacity;
            }
            // Only the first three bytes of each pixel are blended.
            for (int b = 0; b < 3; ++b) d[b] = tableMix(c[b], d[b], keep);
        }
    return out;
}

// The parameter picks the wide (true) or portable (false) kernels through the global
// useWideBlendKernels switch. TearDown puts the wide ones back, so tests that follow are not left
// on the portable path.
class BlendKernels : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { useWideBlendKernels(GetParam()); }
    void TearDown() override { useWideBlendKernels(true); }
};

TEST_P(BlendKernels, DrawImageMatchesTheTableOnRandomPictures) {
    // Each form gets its own seed, so the two runs cover different random cases.
    std::mt19937 rng(GetParam() ? 11 : 12);
    for (int round = 0; round < 400; ++round) {
        int w = 1 + static_cast<int>(rng() % 120), h = 1 + static_cast<int>(rng() % 6);
        // Three rounds in four use an alpha picture. Its surface is twice as wide, colour on the
        // left and mask on the right.
        bool alpha = rng() % 4 != 0;
        ImageSurface img;
        img.dib.create(alpha ? 2 * w : w, h);
        randomise(img.dib, rng);
        img.mode = alpha ? ModeAlpha : ModeCopy;
        if (alpha) randomMask(img, rng);
        int opacityKind = static_cast<int>(rng() % 4);
        // Opacity is -1 (none), 255, 0 or a random value. A copy picture never keeps -1, because
        // of the next line.
        img.opacity = opacityKind == 0 ? -1 : opacityKind == 1 ? 255 : opacityKind == 2 ? 0 : static_cast<int>(rng() % 256);
        if (!alpha && img.opacity < 0) img.opacity = static_cast<int>(rng() % 256);
        Surface target;
        target.create(1 + static_cast<int>(rng() % 100), 1 + static_cast<int>(rng() % 8));
        randomise(target, rng);
        // Placements that hang over every edge, and clips inside and outside the target.
        int x = static_cast<int>(rng() % (target.width + w)) - w + 1 - static_cast<int>(rng() % 3);
        // y runs from -h + 1, where only the picture's last row touches row 0, to target.height,
        // which lies wholly below.
        int y = static_cast<int>(rng() % (target.height + h)) - h + 1;
        // left is -3..4, top -1..2, right width - 5..width + 2, and bottom height - 2..height + 1.
        // On a narrow target right can fall below left, which gives an empty clip.
        Rect clip{static_cast<int>(rng() % 8) - 3, static_cast<int>(rng() % 4) - 1, target.width - static_cast<int>(rng() % 8) + 2,
                  target.height - static_cast<int>(rng() % 4) + 1};
        // The screen can be up to two columns narrower than the target, but it is always one row
        // taller. Only its width ever cuts the drawing.
        int screenW = target.width - static_cast<int>(rng() % 3), screenH = target.height + 1;
        Surface expected = expectedDraw(img, target, clip, x, y, screenW, screenH);
        // drawImage changes target in place; it is compared with the model's copy.
        drawImage(img, target, &clip, x, y, screenW, screenH);
        ASSERT_EQ(target.pixels, expected.pixels) << "round " << round << ": " << w << " x " << h << " at " << x << "," << y
                                                  << " opacity " << img.opacity << (alpha ? " alpha" : " copy");
    }
}

// blendConstantRowInto mixes s and d with one keep weight into out, but only at the bytes whose
// index has the given parity. Bytes of the other parity must keep their random values.
TEST_P(BlendKernels, CrossFadeRowsBlendEveryOtherByte) {
    std::mt19937 rng(GetParam() ? 21 : 22);
    for (int round = 0; round < 300; ++round) {
        // Lengths of 1 to 200 bytes, odd and even, exercise the kernels' tails.
        int bytes = 1 + static_cast<int>(rng() % 200);
        std::vector<uint8_t> s(bytes), d(bytes), out(bytes);
        for (int k = 0; k < bytes; ++k) {
            s[k] = static_cast<uint8_t>(rng());
            d[k] = static_cast<uint8_t>(rng());
            out[k] = static_cast<uint8_t>(rng());
        }
        int keep = static_cast<int>(rng() % 256), parity = static_cast<int>(rng() % 2);
        std::vector<uint8_t> expected = out;
        for (int k = parity; k < bytes; k += 2) expected[k] = tableMix(s[k], d[k], keep);
        blendConstantRowInto(out.data(), s.data(), d.data(), keep, bytes, parity);
        ASSERT_EQ(out, expected) << "round " << round << ": " << bytes << " bytes, keep " << keep << ", parity " << parity;
    }
}

// multiplyRow replaces each byte by t[weight][byte], with the weight cycling through the three per
// channel. The extra last byte must stay unchanged, and pixels may be 0.
TEST_P(BlendKernels, MultipliedRowsMatchTheTable) {
    std::mt19937 rng(GetParam() ? 31 : 32);
    for (int round = 0; round < 300; ++round) {
        int pixels = static_cast<int>(rng() % 100);
        std::vector<uint8_t> row(size_t(pixels) * 3 + 1);
        for (uint8_t& b : row) b = static_cast<uint8_t>(rng());
        const uint8_t weights[3] = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
        std::vector<uint8_t> expected = row;
        for (int k = 0; k < pixels * 3; ++k) expected[size_t(k)] = blendTable().t[weights[k % 3]][row[size_t(k)]];
        multiplyRow(row.data(), weights, pixels);
        ASSERT_EQ(row, expected) << "round " << round << ": " << pixels << " pixels";
    }
}

// The mask transitions' rows against the pixel-at-a-time rules, on part of a longer row (the bytes
// around it stay), with mask values crowding the level and the extremes.
struct TransitionRow {
    // The kernels work on pixels pixels starting at pixel from, inside a row of total pixels. All
    // buffers hold 3 bytes per pixel.
    int total, from, pixels, level;
    std::vector<uint8_t> out, was, now, mask, done;
    TransitionRow(std::mt19937& rng, int maxLevel) {
        total = 1 + static_cast<int>(rng() % 90);
        // from is at most total - 1 and pixels at most total - from. The range never passes the
        // row's end, and it can be empty.
        from = static_cast<int>(rng() % total);
        pixels = static_cast<int>(rng() % (total - from + 1));
        // level is between 1 and maxLevel.
        level = 1 + static_cast<int>(rng() % maxLevel);
        auto bytes = [&](size_t n) {
            std::vector<uint8_t> v(n);
            for (uint8_t& b : v) b = static_cast<uint8_t>(rng());
            return v;
        };
        out = bytes(size_t(total) * 3);
        was = bytes(size_t(total) * 3);
        now = bytes(size_t(total) * 3);
        // Only byte 0 of each pixel's three mask bytes is read or written by the models below.
        mask = bytes(size_t(total) * 3);
        done.assign(size_t(total) * 3, 0);
        for (int j = 0; j < total; ++j) {
            int kind = static_cast<int>(rng() % 4);
            // Kind 1 sits 256..253 below the level. With a level of 256 or more, the fade's diff =
            // level - mask is then 256, 255, 254 or 253, either side of its > 254 cut. Below 256
            // the clamp makes it 0 or near 0.
            if (kind == 0) mask[size_t(j) * 3] = rng() % 2 ? 0 : 255;
            else if (kind == 1) mask[size_t(j) * 3] = static_cast<uint8_t>(std::clamp(level - 256 + static_cast<int>(rng() % 4), 0, 255));
            else if (kind == 2) mask[size_t(j) * 3] = static_cast<uint8_t>(std::clamp(level + static_cast<int>(rng() % 3) - 1, 0, 255));
            // About one pixel in four starts done, with its flag in all three bytes.
            std::fill_n(done.begin() + j * 3, 3, uint8_t(rng() % 4 == 0));
        }
    }
};

// With maxLevel 254, a pixel marked 255 can never pass mask <= level again. That is what makes a
// reveal happen only once.
TEST(TransitionKernels, ThresholdRevealsPixelsAtOrBelowTheLevelOnce) {
    std::mt19937 rng(41);
    for (int round = 0; round < 500; ++round) {
        TransitionRow r(rng, 254);
        std::vector<uint8_t> out = r.out, mask = r.mask;
        for (int j = r.from; j < r.from + r.pixels; ++j)
            if (mask[size_t(j) * 3] <= r.level) {
                for (int b = 0; b < 3; ++b) out[size_t(j) * 3 + b] = r.now[size_t(j) * 3 + b];
                mask[size_t(j) * 3] = 255;
            }
        // The kernel is given pointers offset to pixel from. Comparing whole rows also checks that
        // nothing outside the range changed.
        revealRowAtLevel(r.out.data() + r.from * 3, r.mask.data() + r.from * 3, r.now.data() + r.from * 3, r.pixels, r.level);
        ASSERT_EQ(r.out, out) << "round " << round << ": " << r.pixels << " pixels from " << r.from << ", level " << r.level;
        ASSERT_EQ(r.mask, mask) << "round " << round;
    }
}

// A done pixel is skipped. A diff above 254 copies the new picture and marks the pixel done; a
// diff of 1..254 weights new by diff and old by 255 - diff; a diff of 0 or less leaves out as it
// is. maxLevel 511 lets diff pass 254.
TEST(TransitionKernels, FadeBlendsByTheDistanceToTheLevel) {
    std::mt19937 rng(42);
    const auto& t = blendTable().t;
    for (int round = 0; round < 500; ++round) {
        TransitionRow r(rng, 511);
        std::vector<uint8_t> out = r.out, done = r.done;
        for (int j = r.from; j < r.from + r.pixels; ++j) {
            if (done[size_t(j) * 3]) continue;
            int diff = r.level - r.mask[size_t(j) * 3];
            for (int b = 0; b < 3; ++b) {
                size_t k = size_t(j) * 3 + b;
                if (diff > 254) out[k] = r.now[k];
                else if (diff > 0) out[k] = static_cast<uint8_t>(t[diff][r.now[k]] + t[255 - diff][r.was[k]]);
            }
            if (diff > 254) std::fill_n(done.begin() + j * 3, 3, uint8_t(1));
        }
        fadeRowAtLevel(r.out.data() + r.from * 3, r.was.data() + r.from * 3, r.now.data() + r.from * 3,
                       r.mask.data() + r.from * 3, r.done.data() + r.from * 3, r.pixels, r.level);
        ASSERT_EQ(r.out, out) << "round " << round << ": " << r.pixels << " pixels from " << r.from << ", level " << r.level;
        ASSERT_EQ(r.done, done) << "round " << round;
    }
}

// The text layer's rows against the window's pixel-at-a-time rule: each lit pixel blends its colour
// and then darkens the next pixel of the row by its coverage (the shadow to the right).
TEST(TextLayerKernel, MatchesThePixelRuleWithAndWithoutTheShadow) {
    std::mt19937 rng(43);
    const auto& t = blendTable().t;
    for (int round = 0; round < 600; ++round) {
        // Only out and now of the shared row are used here. Coverage is one byte per pixel, not
        // three.
        TransitionRow r(rng, 254);
        std::vector<uint8_t> coverage(size_t(r.total));
        for (uint8_t& a : coverage) {
            int kind = static_cast<int>(rng() % 3);
            // Coverage is 0 (skipped), 255 or random.
            a = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<uint8_t>(rng());
        }
        bool shadow = rng() % 2;
        std::vector<uint8_t> out = r.out;
        // Pixels are handled left to right, so pixel j + 1 is darkened by j's shadow before its
        // own colour is added.
        for (int j = r.from; j < r.from + r.pixels; ++j) {
            int a = coverage[size_t(j)];
            if (!a) continue;
            for (int b = 0; b < 3; ++b) {
                uint8_t& q = out[size_t(j) * 3 + b];
                // The new colour is added to the destination scaled by 255 - a, and the sum
                // saturates at 255.
                q = static_cast<uint8_t>(std::min(255, r.now[size_t(j) * 3 + b] + t[255 - a][q]));
            }
            // The shadow stops at the last pixel of the range, so the byte after it keeps its
            // value.
            if (shadow && j + 1 < r.from + r.pixels)
                for (int b = 0; b < 3; ++b) out[size_t(j + 1) * 3 + b] = t[255 - a][out[size_t(j + 1) * 3 + b]];
        }
        blendTextLayerRow(r.out.data() + r.from * 3, r.now.data() + r.from * 3, coverage.data() + r.from, r.pixels, shadow);
        ASSERT_EQ(r.out, out) << "round " << round << ": " << r.pixels << " pixels from " << r.from << (shadow ? ", shadow" : "");
    }
}

// Runs each BlendKernels test twice, named Wide for true and Portable for false.
INSTANTIATE_TEST_SUITE_P(WideAndPortable, BlendKernels, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Wide" : "Portable"; });

}  // namespace
