// The pixel work of the drawing commands: the nearest and the area-average stretches, the screen
// filters, and the frames of the shakes and of the flash. Plain functions on surfaces, so that the
// benchmarks time exactly what the commands run.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/drawing.h"

Surface as24Bit(const Surface& s) {
    if (s.bitsPerPixel == 24) return s;
    Surface out;
    if (s.bitsPerPixel != 8 || s.palette.size() != 256 || !s.loaded()) return out;
    out.create(s.width, s.height);
    for (int y = 0; y < s.height; ++y) {
        const uint8_t* in = s.row(y);
        uint8_t* p = out.row(y);
        for (int x = 0; x < s.width; ++x, p += 3) {
            uint32_t c = s.palette[in[x]];
            p[0] = c & 0xFF;
            p[1] = (c >> 8) & 0xFF;
            p[2] = (c >> 16) & 0xFF;
        }
    }
    return out;
}

namespace {

// The part of the target area inside the target, and whether anything of it is left.
bool targetSpan(const Surface& to, const Area& dst, int& x0, int& x1, int& y0, int& y1) {
    x0 = std::max(dst.x, 0);
    y0 = std::max(dst.y, 0);
    x1 = static_cast<int>(std::min<int64_t>(int64_t(dst.x) + dst.w, to.width));
    y1 = static_cast<int>(std::min<int64_t>(int64_t(dst.y) + dst.h, to.height));
    return x0 < x1 && y0 < y1;
}

bool usable(const Surface& from, const Area& src, const Area& dst) {
    return from.bitsPerPixel == 24 && from.loaded() && src.w > 0 && src.h > 0 && dst.w > 0 && dst.h > 0;
}

}  // namespace

void stretchNearest(const Surface& from, const Area& src, Surface& to, const Area& dst) {
    int x0, x1, y0, y1;
    if (!usable(from, src, dst) || !targetSpan(to, dst, x0, x1, y0, y1)) return;
    // Source offsets of the target columns; columns that fall outside the source keep the target.
    std::vector<int> column(static_cast<size_t>(x1 - x0));
    for (int x = x0; x < x1; ++x) {
        int64_t sx = src.x + (int64_t(x - dst.x) * src.w) / dst.w;
        column[static_cast<size_t>(x - x0)] = sx < 0 || sx >= from.width ? -1 : static_cast<int>(sx) * 3;
    }
    for (int y = y0; y < y1; ++y) {
        int64_t sy = src.y + (int64_t(y - dst.y) * src.h) / dst.h;
        if (sy < 0 || sy >= from.height) continue;
        const uint8_t* in = from.row(static_cast<int>(sy));
        uint8_t* out = to.row(y) + x0 * 3;
        for (int c : column) {
            if (c >= 0) std::memcpy(out, in + c, 3);
            out += 3;
        }
    }
}

namespace {

// The source pixels one target pixel covers along one axis and how much of it each one makes up.
struct Taps {
    std::vector<int> first, count;  // per target pixel
    std::vector<float> weight;       // count[i] weights from offset[i]
    std::vector<int> offset;
};

// Target pixel i covers [i·s/d, (i+1)·s/d) of the source (in source pixels, from `start`); each
// source pixel weighs by the length it shares with that footprint, over the footprint's length.
Taps boxTaps(int start, int s, int d, int limit) {
    Taps t;
    double scale = double(s) / d;
    for (int i = 0; i < d; ++i) {
        double a = i * scale, b = (i + 1) * scale;
        int j0 = static_cast<int>(a), j1 = std::max(j0 + 1, static_cast<int>(std::ceil(b)));
        t.offset.push_back(static_cast<int>(t.weight.size()));
        int first = -1, n = 0;
        double total = 0;
        std::vector<float> w;
        for (int j = j0; j < j1; ++j) {
            int at = start + j;
            if (at < 0 || at >= limit) continue;
            double share = std::min<double>(b, j + 1) - std::max<double>(a, j);
            if (share <= 0) continue;
            if (first < 0) first = at;
            else if (at != first + n) break;
            w.push_back(static_cast<float>(share));
            total += share;
            ++n;
        }
        for (float& v : w) v = static_cast<float>(v / total);
        t.first.push_back(first);
        t.count.push_back(n);
        t.weight.insert(t.weight.end(), w.begin(), w.end());
    }
    return t;
}

}  // namespace

void stretchAreaAverage(const Surface& from, const Area& src, Surface& to, const Area& dst) {
    int x0, x1, y0, y1;
    if (!usable(from, src, dst) || !targetSpan(to, dst, x0, x1, y0, y1)) return;
    Taps across = boxTaps(src.x, src.w, dst.w, from.width);
    Taps down = boxTaps(src.y, src.h, dst.h, from.height);
    // The rows of the source that count, averaged across first; then down.
    int rowLo = from.height, rowHi = -1;
    for (int y = y0; y < y1; ++y) {
        size_t i = static_cast<size_t>(y - dst.y);
        if (down.count[i] == 0) continue;
        rowLo = std::min(rowLo, down.first[i]);
        rowHi = std::max(rowHi, down.first[i] + down.count[i] - 1);
    }
    if (rowHi < rowLo) return;
    int width = x1 - x0;
    std::vector<float> across3(static_cast<size_t>(rowHi - rowLo + 1) * width * 3, 0.f);
    for (int sy = rowLo; sy <= rowHi; ++sy) {
        const uint8_t* in = from.row(sy);
        float* out = across3.data() + static_cast<size_t>(sy - rowLo) * width * 3;
        for (int x = x0; x < x1; ++x, out += 3) {
            size_t i = static_cast<size_t>(x - dst.x);
            const float* w = across.weight.data() + across.offset[i];
            const uint8_t* p = in + static_cast<ptrdiff_t>(across.first[i]) * 3;
            for (int k = 0; k < across.count[i]; ++k, p += 3)
                for (int c = 0; c < 3; ++c) out[c] += w[k] * p[c];
        }
    }
    for (int y = y0; y < y1; ++y) {
        size_t i = static_cast<size_t>(y - dst.y);
        if (down.count[i] == 0) continue;
        const float* w = down.weight.data() + down.offset[i];
        uint8_t* out = to.row(y) + x0 * 3;
        for (int x = 0; x < width * 3; ++x) {
            float v = 0;
            for (int k = 0; k < down.count[i]; ++k)
                v += w[k] * across3[static_cast<size_t>(down.first[i] - rowLo + k) * width * 3 + x];
            out[x] = static_cast<uint8_t>(std::clamp(static_cast<int>(v + 0.5f), 0, 255));
        }
    }
}

namespace {

void invertRows(Surface& s, const Rect& r) {
    int n = (r.right - r.left + 1) * 3;
    for (int y = r.top; y <= r.bottom; ++y) {
        uint8_t* p = s.at(r.left, y);
        int k = 0;
#if defined(__SSE2__)
        const __m128i ones = _mm_set1_epi8(static_cast<char>(0xFF));
        for (; k + 16 <= n; k += 16) {
            __m128i* q = reinterpret_cast<__m128i*>(p + k);
            _mm_storeu_si128(q, _mm_xor_si128(_mm_loadu_si128(q), ones));
        }
#endif
        for (; k < n; ++k) p[k] = static_cast<uint8_t>(255 - p[k]);
    }
}

}  // namespace

void applyScreenFilters(Surface& s, const Rect& r, const ScreenFilters& f) {
    if (r.empty()) return;
    if (!f.monochrome) {
        if (f.negative == 1 || f.negative == 2) invertRows(s, r);
        return;
    }
    // Every pixel's result depends only on the sum of its three bytes: one table of the 766 sums,
    // with both inversions folded in (inverting the bytes first turns the sum into 765 − sum).
    const auto& T = blendTable().t;
    uint8_t table[766][4];
    for (int sum = 0; sum <= 765; ++sum) {
        int lum = (f.negative == 1 ? 765 - sum : sum) / 3;
        uint8_t out[3] = {T[lum][f.blue], T[lum][f.green], T[lum][f.red]};
        for (int c = 0; c < 3; ++c) table[sum][c] = f.negative == 2 ? static_cast<uint8_t>(255 - out[c]) : out[c];
        table[sum][3] = 0;
    }
    for (int y = r.top; y <= r.bottom; ++y) {
        uint8_t* p = s.at(r.left, y);
        for (int x = r.left; x <= r.right; ++x, p += 3) {
            const uint8_t* t = table[p[0] + p[1] + p[2]];
            p[0] = t[0];
            p[1] = t[1];
            p[2] = t[2];
        }
    }
}

void shakeFrame(const Surface& from, Surface& to, int dx, int dy) {
    int w = to.width;
    dx = std::clamp(dx, -w, w);
    int keep = std::max(0, std::min(w, from.width) - std::abs(dx));
    for (int y = 0; y < to.height; ++y) {
        uint8_t* out = to.row(y);
        int sy = y - dy;
        if (sy < 0 || sy >= from.height || keep == 0) {
            std::memset(out, 0, static_cast<size_t>(w) * 3);
            continue;
        }
        const uint8_t* in = from.row(sy);
        if (dx >= 0) {
            std::memset(out, 0, static_cast<size_t>(dx) * 3);
            std::memcpy(out + dx * 3, in, static_cast<size_t>(keep) * 3);
            std::memset(out + (dx + keep) * 3, 0, static_cast<size_t>(w - dx - keep) * 3);
        } else {
            std::memcpy(out, in - dx * 3, static_cast<size_t>(keep) * 3);
            std::memset(out + keep * 3, 0, static_cast<size_t>(w - keep) * 3);
        }
    }
}

namespace {

// work = min(255, work + add); scene = work·64/255 + scene·191/255, over n bytes.
void raiseAndBlend(uint8_t* work, uint8_t* scene, int n, int add) {
    const auto& T = blendTable().t;
    int k = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
    const __m128i plus = _mm_set1_epi8(static_cast<char>(add)), a = _mm_set1_epi16(64), b = _mm_set1_epi16(191);
    // x·y/255 rounded down, exactly as the product table gives it.
    auto div255 = [&](__m128i v) { return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, one), _mm_srli_epi16(v, 8)), 8); };
    for (; k + 16 <= n; k += 16) {
        __m128i w = _mm_adds_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(work + k)), plus);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(work + k), w);
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scene + k));
        __m128i lo = _mm_add_epi16(div255(_mm_mullo_epi16(_mm_unpacklo_epi8(w, zero), a)),
                                   div255(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), b)));
        __m128i hi = _mm_add_epi16(div255(_mm_mullo_epi16(_mm_unpackhi_epi8(w, zero), a)),
                                   div255(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), b)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(scene + k), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; k < n; ++k) {
        int w = std::min(255, work[k] + add);
        work[k] = static_cast<uint8_t>(w);
        scene[k] = static_cast<uint8_t>(T[64][w] + T[191][scene[k]]);
    }
}

}  // namespace

void flushoutFrame(const Surface& display, Surface& work, Surface& scene, int i) {
    int W = display.width, H = display.height;
    Area centre{W / 2 - (3 * W / 2) / i, H / 2 - (3 * H / 2) / i, 3 * W / i, 3 * H / i};
    stretchNearest(display, centre, work, {0, 0, work.width, work.height});
    int n = std::min(work.width, scene.width) * 3;
    for (int y = 0; y < std::min(work.height, scene.height); ++y) raiseAndBlend(work.row(y), scene.row(y), n, 8 * i);
}
