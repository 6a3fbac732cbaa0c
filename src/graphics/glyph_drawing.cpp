// Glyph cells blended into 24-bit surfaces: the message window's characters, text sprites and
// strings drawn with the window's glyphs all go through blendCell.
#include "graphics/glyph_drawing.h"

#include <algorithm>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
inline __m128i div255x8(__m128i v) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_set1_epi16(1)), _mm_srli_epi16(v, 8)), 8);
}

// blendByte for eight bytes widened to 16 bits (the products fit: 255 * 255 + 256 < 65536).
inline void blendHalf(__m128i c, __m128i a, __m128i ap, __m128i s, __m128i& t, __m128i& out) {
    const __m128i full = _mm_set1_epi16(255);
    t = div255x8(_mm_mullo_epi16(c, a));
    __m128i d = div255x8(_mm_mullo_epi16(s, _mm_sub_epi16(full, ap)));
    out = _mm_add_epi16(t, div255x8(_mm_mullo_epi16(d, _mm_sub_epi16(full, a))));
}
#endif

// blendByte over n channel bytes of one row, passing over screen blocks without coverage. With
// wholeBlocks, the last block may reach past n (up to 16): the coverage beyond the cell is zero
// there, which leaves those screen bytes as they are, and the layer keeps its bytes there.
inline void blendBytes(uint8_t* screen, uint8_t* layer, const uint8_t* colour, const uint8_t* a, const uint8_t* ap,
                       int n, bool wholeBlocks) {
    int k = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    int blocks = wholeBlocks ? (n + 15) & ~15 : n & ~15;
    for (; k < blocks; k += 16) {
        bool partial = k + 16 > n;
        if (partial) std::memset(layer + k, 0, size_t(n - k));
        __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
        __m128i P = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ap + k));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(A, P), zero)) == 0xFFFF) {
            if (!partial) _mm_storeu_si128(reinterpret_cast<__m128i*>(layer + k), zero);
            continue;
        }
        __m128i C = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + k));
        __m128i S = _mm_loadu_si128(reinterpret_cast<const __m128i*>(screen + k));
        __m128i tLo, tHi, oLo, oHi;
        blendHalf(_mm_unpacklo_epi8(C, zero), _mm_unpacklo_epi8(A, zero), _mm_unpacklo_epi8(P, zero),
                  _mm_unpacklo_epi8(S, zero), tLo, oLo);
        blendHalf(_mm_unpackhi_epi8(C, zero), _mm_unpackhi_epi8(A, zero), _mm_unpackhi_epi8(P, zero),
                  _mm_unpackhi_epi8(S, zero), tHi, oHi);
        __m128i T = _mm_packus_epi16(tLo, tHi);
        // Past n the coverage is zero, so T is zero there: adding keeps the layer's own bytes.
        if (partial) T = _mm_add_epi8(T, _mm_loadu_si128(reinterpret_cast<const __m128i*>(layer + k)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(layer + k), T);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(screen + k), _mm_packus_epi16(oLo, oHi));
    }
#else
    (void)wholeBlocks;
#endif
    for (; k < n; ++k) blendByte(screen[k], layer[k], colour[k], a[k], ap[k]);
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
    if (i0 >= i1) return;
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
        bool wholeBlocks = i0 == 0 && out + padded <= screenEnd;
        if (layerRows && y < layer->height) {
            size_t at = size_t(y) * layer->width + x0 + i0;
            std::memcpy(layer->coverage.data() + at, cov + i0, size_t(i1 - i0));
            lcol = layer->colour.data() + at * 3;
            wholeBlocks = wholeBlocks && at * 3 + padded <= layer->colour.size();
        }
        blendBytes(out, lcol, colour, own + i0 * 3, left, n, wholeBlocks);
        // The shadow of the cell's last column falls on the pixel after it.
        int after = x0 + cell.width;
        if (rightShadow && cell.width > 0 && after >= 0 && after < s.width) {
            unsigned a = cov[cell.width - 1];
            uint8_t* q = s.row(y) + after * 3;
            for (int k = 0; k < 3; ++k) q[k] = static_cast<uint8_t>(div255(q[k] * (255 - a)));
        }
    }
}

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
