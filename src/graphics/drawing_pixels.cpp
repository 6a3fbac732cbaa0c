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

namespace {

// The source columns of a nearest-pixel stretch over target columns x0 … x1 − 1.
struct NearestColumns {
    std::vector<int> offset;  // byte offset in the source row; −1: outside it (the target is kept)
    bool allInside = false;   // every column reads the source, with a byte to spare for 4-byte reads

    NearestColumns(const Surface& from, const Area& src, const Area& dst, int x0, int x1)
        : offset(static_cast<size_t>(x1 - x0)) {
        for (int x = x0; x < x1; ++x) {
            int64_t sx = src.x + (int64_t(x - dst.x) * src.w) / dst.w;
            offset[static_cast<size_t>(x - x0)] = sx < 0 || sx >= from.width ? -1 : static_cast<int>(sx) * 3;
        }
        int limit = from.stride - 4;
        allInside = std::all_of(offset.begin(), offset.end(), [&](int c) { return c >= 0 && c <= limit; });
    }

    void copyRow(const uint8_t* in, uint8_t* out) const {
        if (allInside) {
            // Four bytes a pixel, the fourth overwritten by the next one; the last pixel takes three.
            size_t last = offset.size() - 1;
            for (size_t i = 0; i < last; ++i, out += 3) {
                uint32_t word;
                std::memcpy(&word, in + offset[i], 4);
                std::memcpy(out, &word, 4);
            }
            std::memcpy(out, in + offset[last], 3);
            return;
        }
        for (int c : offset) {
            if (c >= 0) std::memcpy(out, in + c, 3);
            out += 3;
        }
    }
};

}  // namespace

void stretchNearest(const Surface& from, const Area& src, Surface& to, const Area& dst) {
    int x0, x1, y0, y1;
    if (!usable(from, src, dst) || !targetSpan(to, dst, x0, x1, y0, y1)) return;
    NearestColumns columns(from, src, dst, x0, x1);
    // A magnified source row lands on several target rows in turn: the first is made pixel by pixel,
    // the others are copies of it (unless the picture is stretched onto itself).
    int64_t madeFrom = -1;
    const uint8_t* made = nullptr;
    size_t bytes = static_cast<size_t>(x1 - x0) * 3;
    for (int y = y0; y < y1; ++y) {
        int64_t sy = src.y + (int64_t(y - dst.y) * src.h) / dst.h;
        if (sy < 0 || sy >= from.height) continue;
        uint8_t* out = to.row(y) + x0 * 3;
        if (sy == madeFrom && &from != &to) {
            std::memcpy(out, made, bytes);
            continue;
        }
        columns.copyRow(from.row(static_cast<int>(sy)), out);
        made = out;
        madeFrom = sy;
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


// The tint of each sum of a pixel's three bytes (0 … 765), both inversions folded in.
using SumTable = uint8_t[766][4];

#if defined(__SSE2__)
// x·y/255 rounded down in 16-bit lanes, exactly as the product table gives it: (v · 0x8081) >> 23
// for any 16-bit v.
inline __m128i div255(__m128i v) { return _mm_srli_epi16(_mm_mulhi_epu16(v, _mm_set1_epi16(short(0x8081))), 7); }

// Per phase (the channel of a vector's first byte, 0 … 2): which bytes are blue, green and red, as
// byte masks, and the tint of each lane of the low and the high half.
struct TintLanes {
    __m128i blue[3], notBlue[3], notRed[3], red[3], tint[3][2];
    explicit TintLanes(const ScreenFilters& f) {
        const uint8_t tints[3] = {f.blue, f.green, f.red};
        for (int phase = 0; phase < 3; ++phase) {
            alignas(16) uint8_t is[3][16];
            alignas(16) uint16_t tint16[16];
            for (int j = 0; j < 16; ++j) {
                int channel = (phase + j) % 3;
                for (int c = 0; c < 3; ++c) is[c][j] = channel == c ? 0xFF : 0;
                tint16[j] = tints[channel];
            }
            auto load = [](const void* v) { return _mm_load_si128(static_cast<const __m128i*>(v)); };
            blue[phase] = load(is[0]);
            red[phase] = load(is[2]);
            notBlue[phase] = _mm_or_si128(load(is[1]), load(is[2]));
            notRed[phase] = _mm_or_si128(load(is[0]), load(is[1]));
            tint[phase][0] = load(tint16);
            tint[phase][1] = load(tint16 + 8);
        }
    }
};

// The monochrome tint of sixteen bytes of a row, `in` at a byte of channel `phase`. A byte needs the
// sum of its own pixel, which starts zero (blue), one (green) or two (red) bytes before it: with c
// the byte itself, a blue byte takes the two after it, a green one its neighbours, a red one the two
// before it; that is  c + in[-2] if red + in[-1] unless blue + in[+1] unless red + in[+2] if blue.
// Reads in[-2 … 17].
template <int negative>
inline __m128i tintSixteenBytes(const uint8_t* in, int phase, const TintLanes& L) {
    const __m128i zero = _mm_setzero_si128();
    auto at = [&](int offset) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + offset)); };
    // Each lane takes exactly one of in[-2] and in[+1], and one of in[-1] and in[+2].
    __m128i near = _mm_or_si128(_mm_and_si128(at(-2), L.red[phase]), _mm_and_si128(at(1), L.notRed[phase]));
    __m128i far = _mm_or_si128(_mm_and_si128(at(-1), L.notBlue[phase]), _mm_and_si128(at(2), L.blue[phase]));
    __m128i c = at(0);
    __m128i result[2];
    for (int half = 0; half < 2; ++half) {
        auto widen = [&](__m128i v) { return half ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero); };
        __m128i sum = _mm_add_epi16(_mm_add_epi16(widen(c), widen(near)), widen(far));
        if (negative == 1) sum = _mm_sub_epi16(_mm_set1_epi16(765), sum);
        __m128i lum = _mm_mulhi_epu16(sum, _mm_set1_epi16(21846));  // sum / 3, rounded down
        __m128i v = div255(_mm_mullo_epi16(lum, L.tint[phase][half]));
        if (negative == 2) v = _mm_sub_epi16(_mm_set1_epi16(255), v);
        result[half] = v;
    }
    return _mm_packus_epi16(result[0], result[1]);
}

// A row of n ≥ 64 bytes tinted in place. A vector reads two bytes before the ones it writes and two
// after, so each is stored only once the next one has been read, and the first pixel and the last
// few bytes are stored last.
template <int negative>
void tintRow(uint8_t* p, int n, const SumTable& table, const TintLanes& L) {
    uint8_t first[3], tail[64];
    std::memcpy(first, table[p[0] + p[1] + p[2]], 3);
    __m128i pending = _mm_setzero_si128();
    int k = 3, pendingAt = -1;
    // Vectors start at bytes 3, 19, 35, …: their phases run 0, 1, 2 over and over.
    auto step = [&](int phase) {
        __m128i v = tintSixteenBytes<negative>(p + k, phase, L);
        if (pendingAt >= 0) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + pendingAt), pending);
        pending = v;
        pendingAt = k;
        k += 16;
    };
    while (k + 48 + 2 <= n) {
        step(0);
        step(1);
        step(2);
    }
    k -= k % 3;  // the rest from the start of the pixel the vectors ended in
    for (int j = k; j < n; j += 3) std::memcpy(tail + (j - k), table[p[j] + p[j + 1] + p[j + 2]], 3);
    if (pendingAt >= 0) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + pendingAt), pending);
    std::memcpy(p + k, tail, static_cast<size_t>(n - k));
    std::memcpy(p, first, 3);
}
#endif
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
    SumTable table;
    for (int sum = 0; sum <= 765; ++sum) {
        int lum = (f.negative == 1 ? 765 - sum : sum) / 3;
        uint8_t out[3] = {T[lum][f.blue], T[lum][f.green], T[lum][f.red]};
        for (int c = 0; c < 3; ++c) table[sum][c] = f.negative == 2 ? static_cast<uint8_t>(255 - out[c]) : out[c];
        table[sum][3] = 0;
    }
#if defined(__SSE2__)
    const TintLanes lanes(f);
#endif
    int n = (r.right - r.left + 1) * 3;
    for (int y = r.top; y <= r.bottom; ++y) {
        uint8_t* p = s.at(r.left, y);
#if defined(__SSE2__)
        if (n >= 64) {
            if (f.negative == 1) tintRow<1>(p, n, table, lanes);
            else if (f.negative == 2) tintRow<2>(p, n, table, lanes);
            else tintRow<0>(p, n, table, lanes);
            continue;
        }
#endif
        // In place: a pixel reads only its own bytes.
        for (int k = 0; k < n; k += 3) std::memcpy(p + k, table[p[k] + p[k + 1] + p[k + 2]], 3);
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

// bytes = min(255, bytes + add) over n bytes.
void raiseRow(uint8_t* bytes, int n, int add) {
    int k = 0;
#if defined(__SSE2__)
    const __m128i plus = _mm_set1_epi8(static_cast<char>(add));
    for (; k + 16 <= n; k += 16) {
        __m128i* q = reinterpret_cast<__m128i*>(bytes + k);
        _mm_storeu_si128(q, _mm_adds_epu8(_mm_loadu_si128(q), plus));
    }
#endif
    for (; k < n; ++k) bytes[k] = static_cast<uint8_t>(std::min(255, bytes[k] + add));
}

// scene = work·64/255 + scene·191/255 over n bytes, each product rounded down as in the table.
void blendRow(const uint8_t* work, uint8_t* scene, int n) {
    const auto& T = blendTable().t;
    int k = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), b = _mm_set1_epi16(191), magic = _mm_set1_epi16(short(0x8081));
    // w·64/255 rounded down is (w·64·0x8081) >> 23, that is (w·0x8081) >> 17: no multiplication by 64.
    auto times64 = [&](__m128i w) { return _mm_srli_epi16(_mm_mulhi_epu16(w, magic), 1); };
    for (; k + 16 <= n; k += 16) {
        __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(work + k));
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scene + k));
        __m128i lo = _mm_add_epi16(times64(_mm_unpacklo_epi8(w, zero)), div255(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), b)));
        __m128i hi = _mm_add_epi16(times64(_mm_unpackhi_epi8(w, zero)), div255(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), b)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(scene + k), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; k < n; ++k) scene[k] = static_cast<uint8_t>(T[64][work[k]] + T[191][scene[k]]);
}

}  // namespace

void flushoutFrame(const Surface& display, Surface& work, Surface& scene, int i) {
    int W = display.width, H = display.height;
    Area centre{W / 2 - (3 * W / 2) / i, H / 2 - (3 * H / 2) / i, 3 * W / i, 3 * H / i};
    Area whole{0, 0, work.width, work.height};
    int x0, x1, y0, y1;
    if (!usable(display, centre, whole) || !targetSpan(work, whole, x0, x1, y0, y1)) return;
    NearestColumns columns(display, centre, whole, x0, x1);
    int rows = std::min(work.height, scene.height), n = std::min(work.width, scene.width) * 3;
    // Row by row while the rows are in the cache: a display row is stretched into `work` and raised
    // once, on the first target row it reaches, and laid over every scene row it covers.
    int64_t madeFrom = -1;
    const uint8_t* made = nullptr;
    for (int y = 0; y < rows; ++y) {
        int64_t sy = centre.y + (int64_t(y) * centre.h) / work.height;
        if (sy != madeFrom) {
            columns.copyRow(display.row(static_cast<int>(sy)), work.row(y));
            raiseRow(work.row(y), n, 8 * i);
            made = work.row(y);
            madeFrom = sy;
        }
        blendRow(made, scene.row(y), n);
    }
}
