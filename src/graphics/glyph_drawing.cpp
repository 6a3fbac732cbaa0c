// Glyph cells blended into 24-bit surfaces: the message window's characters, text sprites and
// strings drawn with the window's glyphs all go through blendCell.
#include "graphics/glyph_drawing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

// The vector helpers never cross a call boundary, so the vector ABI does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// x * y / 255 for x, y in 0-255, exactly as the product table gives it.
inline unsigned div255(unsigned v) { return (v + 1 + (v >> 8)) >> 8; }

// One channel byte: layer = colour * a / 255, and the screen byte darkened by the left
// neighbour's coverage ap (the shadow to the right) and then blended with coverage a. The sum never
// exceeds 255: the two terms of the blend share 255.
inline void blendByte(uint8_t& screen, uint8_t& layer, unsigned colour, unsigned a, unsigned ap) {
    unsigned t = div255(colour * a);
    layer = static_cast<uint8_t>(t);
    unsigned d = div255(unsigned(screen) * (255u - ap));
    screen = static_cast<uint8_t>(t + div255(d * (255u - a)));
}

// Sixteen channel bytes at a time in 16-bit lanes through the compiler's vector types; on x86-64 also
// built for AVX2, where the sixteen lanes fit one register. The products fit 16 bits (255 * 255 +
// 256 < 65536), so div255 is exact in the lanes.
#if defined(__x86_64__) && defined(__GNUC__)
#define GLYPH_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define GLYPH_CLONES
#endif
typedef uint8_t U8x16 __attribute__((vector_size(16)));
typedef uint16_t U16x16 __attribute__((vector_size(32)));

inline __attribute__((always_inline)) U8x16 load16(const uint8_t* p) {
    U8x16 v;
    std::memcpy(&v, p, 16);
    return v;
}
inline __attribute__((always_inline)) void store16(uint8_t* p, U8x16 v) { std::memcpy(p, &v, 16); }
inline __attribute__((always_inline)) U16x16 wide(U8x16 v) { return __builtin_convertvector(v, U16x16); }
inline __attribute__((always_inline)) U16x16 div255Lanes(U16x16 v) { return (v + 1 + (v >> 8)) >> 8; }
constexpr U8x16 laneIndex = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
inline __attribute__((always_inline)) bool allZero(U8x16 v) {
    uint64_t q[2];
    std::memcpy(q, &v, 16);
    return (q[0] | q[1]) == 0;
}

// blendByte over n channel bytes of one row, passing over screen blocks without coverage. With
// wholeBlocks, the last block may reach past n (up to 16): the coverage beyond the cell is zero
// there, which leaves those screen bytes as they are, and the layer keeps its bytes there.
GLYPH_CLONES void blendBytes(uint8_t* screen, uint8_t* layer, const uint8_t* colour, const uint8_t* a, const uint8_t* ap,
                             int n, bool wholeBlocks) {
    int k = 0;
    const int blocks = wholeBlocks ? (n + 15) & ~15 : n & ~15;
    for (; k < blocks; k += 16) {
        // The layer's bytes past n stay as they are. They are read before anything is stored: a
        // narrower store just before this wide read of the same bytes would stall the read.
        U8x16 kept{};
        if (k + 16 > n) kept = load16(layer + k) & reinterpret_cast<U8x16>(laneIndex >= static_cast<uint8_t>(n - k));
        const U8x16 A = load16(a + k), P = load16(ap + k);
        if (allZero(A | P)) {
            store16(layer + k, kept);
            continue;
        }
        const U16x16 wa = wide(A);
        const U16x16 t = div255Lanes(wide(load16(colour + k)) * wa);
        const U16x16 d = div255Lanes(wide(load16(screen + k)) * (255 - wide(P)));
        // Past n the coverage is zero, so the layer's value is zero there.
        store16(layer + k, __builtin_convertvector(t, U8x16) | kept);
        store16(screen + k, __builtin_convertvector(t + div255Lanes(d * (255 - wa)), U8x16));
    }
    for (; k < n; ++k) blendByte(screen[k], layer[k], colour[k], a[k], ap[k]);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define WIDEST_GLYPH_KERNEL 1
#define WIDEST __attribute__((target("avx512f,avx512bw,avx512vl")))
#define KERNEL inline __attribute__((always_inline))

// x / 255 floored for every 16-bit x: x * 0x8081 >> 23.
WIDEST KERNEL __m256i div255Widest(__m256i x) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<int16_t>(0x8081))), 7);
}

// The lanes below c (0..32) of a 32-lane mask.
WIDEST KERNEL __mmask32 lanesBelow(int c) {
    return c >= 32 ? ~__mmask32(0) : c <= 0 ? __mmask32(0) : (__mmask32(1) << c) - 1;
}

// One block of blendRowWidest: the lanes of own take the blend, those of all the screen's.
WIDEST KERNEL void blendBlockWidest(uint8_t* screen, uint8_t* layer, __m256i colour, const uint8_t* a, __mmask16 own,
                                    __mmask16 all, __mmask16 left) {
    const __m256i full = _mm256_set1_epi16(255);
    const __m128i A = _mm_maskz_loadu_epi8(own, a), P = _mm_maskz_loadu_epi8(left, a - 3);
    const __m128i both = _mm_or_si128(A, P);
    if (_mm_testz_si128(both, both)) {
        _mm_mask_storeu_epi8(layer, own, _mm_setzero_si128());
        return;
    }
    const __m256i wa = _mm256_cvtepu8_epi16(A);
    // Past n the coverage is zero, so is t.
    const __m256i t = div255Widest(_mm256_mullo_epi16(colour, wa));
    const __m256i d = div255Widest(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm_maskz_loadu_epi8(all, screen)),
                                                      _mm256_sub_epi16(full, _mm256_cvtepu8_epi16(P))));
    _mm256_mask_cvtepi16_storeu_epi8(layer, own, t);
    const __m256i out = _mm256_add_epi16(t, div255Widest(_mm256_mullo_epi16(d, _mm256_sub_epi16(full, wa))));
    _mm256_mask_cvtepi16_storeu_epi8(screen, all, out);
}

// One row of blendByte, 16 channel bytes at a time in the 16-bit lanes of a 256-bit register, with
// the masked loads and stores of AVX-512 (the 512-bit registers would slow the processor's clock
// for the code around): the n bytes of the pixels' coverage at a (own), with the shadow their left
// neighbours' coverage, read three bytes back in the same row (none before its first byte when
// firstPixel); and with `after` the pixel that follows the row, which the shadow of the last one
// darkens (a blend with no coverage of its own), in the same stores. Loads and stores are masked to
// the row: nothing past it is read or written, and the layer only takes the n bytes.
// The colour comes widened, in the three phases of its bytes (colours[i] starts at byte i of a pixel):
// block k starts at phase k % 3.
WIDEST KERNEL void blendRowWidest(uint8_t* screen, uint8_t* layer, const __m256i colours[3], const uint8_t* a, int n,
                                  bool shadow, bool firstPixel, bool after) {
    const int total = n + (after ? 3 : 0);
    const __mmask16 withShadow = shadow ? 0xFFFF : 0, firstShadow = firstPixel ? withShadow & 0xFFF8 : withShadow;
    int k = 0, phase = 0;
    // The whole blocks, then the end of the row.
    for (; k + 16 <= n; k += 16, phase = phase == 2 ? 0 : phase + 1) {
        const __mmask16 shadows = k == 0 ? firstShadow : withShadow;
        blendBlockWidest(screen + k, layer + k, colours[phase], a + k, 0xFFFF, 0xFFFF, shadows);
    }
    for (; k < total; k += 16, phase = phase == 2 ? 0 : phase + 1) {
        const __mmask16 own = static_cast<__mmask16>(lanesBelow(n - k));
        const __mmask16 all = static_cast<__mmask16>(lanesBelow(total - k));
        const __mmask16 shadows = all & (k == 0 ? firstShadow : withShadow);
        blendBlockWidest(screen + k, layer + k, colours[phase], a + k, own, all, shadows);
    }
}

// n bytes copied with masked loads and stores, 32 at a time.
WIDEST KERNEL void copyBytesWidest(uint8_t* to, const uint8_t* from, int n) {
    for (int k = 0; k < n; k += 32) {
        const __mmask32 m = lanesBelow(n - k);
        _mm256_mask_storeu_epi8(to + k, m, _mm256_maskz_loadu_epi8(m, from + k));
    }
}

// The rows of blendCell with blendRowWidest, pixels i0..i1 - 1 of the cell at (x0, y0): the whole
// cell in one function, so the constants stay in registers from row to row.
WIDEST void blendCellWidest(Surface& s, TextLayer* layer, const GlyphCell& cell, int x0, int y0, int i0, int i1,
                            const uint8_t* colour, uint8_t* noLayer, bool rightShadow) {
    const int n = (i1 - i0) * 3;
    const bool after = rightShadow && x0 + cell.width < s.width;
    const bool layerRows = layer && x0 + i1 <= layer->width;
    const size_t rowBytes = size_t(cell.channelStride) * 2;
    const int j0 = std::max(0, -y0), j1 = std::min(cell.height, s.height - y0);
    // The colour row holds whole pixels up to n and at least 48 bytes: its first 18 hold the phases
    // wherever a row has a byte of them to blend.
    const __m256i colours[3] = {_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colour))),
                                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + 1))),
                                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + 2)))};
    for (int j = j0; j < j1; ++j) {
        const int y = y0 + j;
        uint8_t* lcol = noLayer;
        if (layerRows && y < layer->height) {
            const size_t at = size_t(y) * layer->width + x0 + i0;
            copyBytesWidest(layer->coverage.data() + at, cell.coverage.data() + size_t(j) * cell.width + i0, i1 - i0);
            lcol = layer->colour.data() + at * 3;
        }
        const uint8_t* channels = cell.channels.data() + rowBytes * j + i0 * 3;
        blendRowWidest(s.row(y) + (x0 + i0) * 3, lcol, colours, channels, n, rightShadow, i0 == 0, after);
    }
}

bool processorHasWidestGlyphKernel() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
}
bool widestGlyphKernel = processorHasWidestGlyphKernel();
#else
#define WIDEST_GLYPH_KERNEL 0
bool processorHasWidestGlyphKernel() { return false; }
bool widestGlyphKernel = false;
#endif

inline void darkenPixel(uint8_t* q, unsigned a) {
    for (int k = 0; k < 3; ++k) q[k] = static_cast<uint8_t>(div255(q[k] * (255 - a)));
}

// The shadow of the cell's last column on column x.
void darkenColumn(Surface& s, const GlyphCell& cell, int x, int y0) {
    for (int j = 0; j < cell.height; ++j) {
        int y = y0 + j;
        if (y >= 0 && y < s.height) darkenPixel(s.row(y) + x * 3, cell.coverage[size_t(j) * cell.width + cell.width - 1]);
    }
}

}  // namespace

// One cell's coverage blended into the screen (and the text layer when given), with the shadow:
// screen = min(255, colour * a / 255 + screen * (255 - a) / 255), layer = (colour * a / 255, a).
// The shadow to the right darkens the next pixel by a after each pixel, so pixel i is darkened by
// its left neighbour's coverage just before its own blend.
void blendCell(Surface& s, TextLayer* layer, const GlyphCell& cell, int x0, int y0, Colour c, bool shadow, bool offsetSet,
               int dx, int dy) {
    const auto& T = blendTable().t;
    if (shadow && offsetSet) {
        for (int j = 0; j < cell.height; ++j)
            for (int i = 0; i < cell.width; ++i) {
                uint8_t a = cell.coverage[size_t(j) * cell.width + i];
                int x = x0 + i + dx, y = y0 + j + dy;
                if (!a || x < 0 || y < 0 || x >= s.width || y >= s.height) continue;
                uint8_t* p = s.row(y) + x * 3;
                for (int k = 0; k < 3; ++k) p[k] = T[255 - a][p[k]];
            }
    }
    bool rightShadow = shadow && !offsetSet;
    int i0 = std::max(0, -x0), i1 = std::min(cell.width, s.width - x0);
    if (i0 >= i1) {
        // Nothing of the cell shows, but its shadow may still fall on the screen's first column.
        if (rightShadow && cell.width > 0 && x0 + cell.width == 0) darkenColumn(s, cell, 0, y0);
        return;
    }
    int n = (i1 - i0) * 3;
    int padded = (n + 15) & ~15;
    // The colour repeated along the row, zero shadow coverage, and a row for cells without a layer:
    // kept between cells while the colour and the size stay.
    thread_local std::vector<uint8_t> scratch;
    thread_local int scratchBytes = -1;
    thread_local Colour scratchColour{};
    if (scratchBytes != padded || scratchColour.r != c.r || scratchColour.g != c.g || scratchColour.b != c.b) {
        scratch.assign(size_t(padded) * 3, 0);
        for (int k = 0; k < n; k += 3) {
            scratch[size_t(k)] = c.b;
            scratch[size_t(k) + 1] = c.g;
            scratch[size_t(k) + 2] = c.r;
        }
        scratchBytes = padded;
        scratchColour = c;
    }
    const uint8_t* colour = scratch.data();
    const uint8_t* noShadow = colour + padded;  // zeros
    uint8_t* noLayer = scratch.data() + 2 * padded;
#if WIDEST_GLYPH_KERNEL
    if (widestGlyphKernel) return blendCellWidest(s, layer, cell, x0, y0, i0, i1, colour, noLayer, rightShadow);
#endif
    const size_t stride = size_t(cell.channelStride);
    bool layerRows = layer && x0 + i1 <= layer->width;
    const uint8_t* screenEnd = s.pixels.data() + s.pixels.size();
    for (int j = 0; j < cell.height; ++j) {
        int y = y0 + j;
        if (y < 0 || y >= s.height) continue;
        const uint8_t* cov = cell.coverage.data() + size_t(j) * cell.width;
        const uint8_t* own = cell.channels.data() + stride * 2 * size_t(j);
        const uint8_t* left = rightShadow ? own + stride + i0 * 3 : noShadow;
        uint8_t* out = s.row(y) + (x0 + i0) * 3;
        uint8_t* lcol = noLayer;
        // Whole blocks only where the cell's own zero padding follows its last byte, never the
        // cell's next pixels when the surface's edge cuts it.
        bool wholeBlocks = i0 == 0 && i1 == cell.width && out + padded <= screenEnd;
        if (layerRows && y < layer->height) {
            size_t at = size_t(y) * layer->width + x0 + i0;
            std::memcpy(layer->coverage.data() + at, cov + i0, size_t(i1 - i0));
            lcol = layer->colour.data() + at * 3;
            wholeBlocks = wholeBlocks && at * 3 + padded <= layer->colour.size();
        }
        blendBytes(out, lcol, colour, own + i0 * 3, left, n, wholeBlocks);
        // The shadow of the cell's last column falls on the pixel after it.
        if (rightShadow && x0 + cell.width < s.width) darkenPixel(out + n, cov[cell.width - 1]);
    }
}

void useWidestGlyphKernel(bool on) { widestGlyphKernel = on && processorHasWidestGlyphKernel(); }

Colour packedColour(int32_t rgb) {
    return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
}

void drawStringToSurface(GlyphCache& glyphs, Surface& target, int x, int y, const std::string& text, const StringStyle& st,
                         uint32_t rgb) {
    GlyphRequest rq;
    rq.width = st.glyphW;
    rq.height = st.glyphH;
    rq.bold = st.bold;
    rq.face = st.face;
    Colour c = packedColour(static_cast<int32_t>(rgb));
    int k = 0;
    for (size_t i = 0; i < text.size();) {
        char b1 = text[i];
        if (b1 == ' ' || b1 == '\t') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size() || text[i + 1] == '\0' || b1 == '\0') break;
        rq.first = static_cast<uint8_t>(b1);
        rq.second = static_cast<uint8_t>(text[i + 1]);
        blendCell(target, nullptr, glyphs.cell(rq), x + k * st.advance, y, c, st.shadow, false, 0, 0);
        ++k;
        i += 2;
    }
}
