// Each kernel has a portable form, 16 bytes at a time in 16-bit lanes through the compiler's vector
// types (built for SSSE3 and for any processor on x86-64, picked when the program starts), and on
// x86-64 processors with AVX2 a wide form, 32 bytes at a time, that hands its last bytes to the
// portable one. Divisions by 255 are x * 0x8081 >> 23, which equals x / 255 floored for every 16-bit x
// (the error, x * 127 / (255 << 23), stays below 1/255), so the products are floored as the table's.
#include "core/blend_rows.h"

#include <algorithm>
#include <cstring>

#include "core/surface.h"

// The vector helpers never cross a call boundary, so the vector ABI does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

#define KERNEL inline __attribute__((always_inline))
#if defined(__x86_64__) && defined(__GNUC__)
#define WIDE_KERNELS 1
#define PORTABLE_CLONES __attribute__((target_clones("ssse3", "default")))
#include <immintrin.h>
#else
#define WIDE_KERNELS 0
#define PORTABLE_CLONES
#endif

namespace {

typedef uint8_t U8x16 __attribute__((vector_size(16)));
typedef uint16_t U16x16 __attribute__((vector_size(32)));
typedef uint32_t U32x16 __attribute__((vector_size(64)));

KERNEL U8x16 loadBytes(const uint8_t* p) {
    U8x16 v;
    std::memcpy(&v, p, 16);
    return v;
}
KERNEL void storeBytes(uint8_t* p, U8x16 v) { std::memcpy(p, &v, 16); }
KERNEL U16x16 widen(U8x16 v) { return __builtin_convertvector(v, U16x16); }
KERNEL U8x16 narrow(U16x16 v) { return __builtin_convertvector(v, U8x16); }
KERNEL U16x16 div255(U16x16 x) { return __builtin_convertvector((__builtin_convertvector(x, U32x16) * 0x8081u) >> 23, U16x16); }
KERNEL U8x16 splat(uint8_t b) {
    U8x16 v = {};
    return v + b;
}
KERNEL U8x16 mix16(U8x16 s, U8x16 d, U8x16 keep) {
    U16x16 w = widen(keep);
    return narrow(div255(widen(s) * (255 - w)) + div255(widen(d) * w));
}
KERNEL bool allBytesAre(U8x16 v, uint8_t b) {
    uint64_t q[2];
    std::memcpy(q, &v, 16);
    uint64_t all = b * 0x0101010101010101u;
    return q[0] == all && q[1] == all;
}
KERNEL uint8_t mixByte(uint8_t s, uint8_t d, int keep) {
    const auto& t = blendTable().t;
    return static_cast<uint8_t>(t[255 - keep][s] + t[keep][d]);
}
// Bytes of v picked by idx. Clang has no shuffle by a vector of indices (only the fuzzing builds use
// it), so there the bytes are picked one by one.
KERNEL U8x16 pickBytes(U8x16 v, U8x16 idx) {
#if defined(__clang__)
    U8x16 r;
    for (int i = 0; i < 16; ++i) r[i] = v[idx[i] & 15];
    return r;
#else
    return __builtin_shuffle(v, idx);
#endif
}
// The target's weight for mask value m under an opacity (alpha < 0: opaque).
KERNEL int keepFor(int m, int alpha) { return alpha < 0 ? m : 255 - blendTable().t[255 - m][alpha]; }

// The weights of 16 pixels (48 bytes) from their mask's blue bytes: each pixel's byte repeated over
// its three bytes, by byte shuffles of loads at 0, 15 and 30, where every output block of 16 finds
// the bytes of its pixels in one register.
const U8x16 pick0 = {0, 0, 0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12, 12, 12, 15};
const U8x16 pick1 = {0, 0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12, 12, 12, 15, 15};
const U8x16 pick2 = {0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12, 12, 12, 15, 15, 15};

// Pixels from j on, 16 at a time, then one at a time.
KERNEL void maskedRowFrom(int j, uint8_t* d, const uint8_t* c, const uint8_t* m, int pixels, int alpha) {
    U16x16 opacity = widen(splat(static_cast<uint8_t>(alpha < 0 ? 255 : alpha)));
    for (; j + 16 <= pixels; j += 16) {
        const uint8_t* mb = m + j * 3;
        U8x16 keep[3] = {pickBytes(loadBytes(mb), pick0), pickBytes(loadBytes(mb + 15), pick1),
                         pickBytes(loadBytes(mb + 30), pick2)};
        if (alpha >= 0)
            for (U8x16& k : keep) k = 255 - narrow(div255((255 - widen(k)) * opacity));
        if (allBytesAre(keep[0] & keep[1] & keep[2], 255)) continue;  // transparent: the target stays
        uint8_t* db = d + j * 3;
        const uint8_t* cb = c + j * 3;
        if (allBytesAre(keep[0] | keep[1] | keep[2], 0)) {  // opaque: the picture's bytes
            std::memcpy(db, cb, 48);
            continue;
        }
        for (int b = 0; b < 3; ++b) storeBytes(db + 16 * b, mix16(loadBytes(cb + 16 * b), loadBytes(db + 16 * b), keep[b]));
    }
    for (; j < pixels; ++j) {
        int k = keepFor(m[j * 3], alpha);
        for (int b = 0; b < 3; ++b) d[j * 3 + b] = mixByte(c[j * 3 + b], d[j * 3 + b], k);
    }
}

KERNEL void constantRowFrom(int k, uint8_t* d, const uint8_t* s, int keep, int bytes) {
    U8x16 w = splat(static_cast<uint8_t>(keep));
    for (; k + 16 <= bytes; k += 16) storeBytes(d + k, mix16(loadBytes(s + k), loadBytes(d + k), w));
    for (; k < bytes; ++k) d[k] = mixByte(s[k], d[k], keep);
}

KERNEL void constantRowIntoFrom(int k, uint8_t* out, const uint8_t* s, const uint8_t* d, int keep, int bytes, int parity) {
    U8x16 w = splat(static_cast<uint8_t>(keep));
    U8x16 mine = parity ? U8x16{0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255}
                        : U8x16{255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0};
    for (; k + 16 <= bytes; k += 16)
        storeBytes(out + k, (mix16(loadBytes(s + k), loadBytes(d + k), w) & mine) | (loadBytes(out + k) & ~mine));
    for (k += (k & 1) != parity; k < bytes; k += 2) out[k] = mixByte(s[k], d[k], keep);
}

// The weights of 16 bytes that start at byte `phase` of the three-byte pattern.
KERNEL U8x16 patternFrom(const uint8_t weights[3], int phase) {
    U8x16 v = {};
    for (int k = 0; k < 16; ++k) v[k] = weights[(k + phase) % 3];
    return v;
}

// Multiplying is blending black over the row with the colour as the row's weight.
KERNEL void multiplyRowFrom(int j, uint8_t* d, const uint8_t weights[3], int pixels) {
    const U8x16 w0 = patternFrom(weights, 0), w1 = patternFrom(weights, 1), w2 = patternFrom(weights, 2), black = {};
    for (; j + 16 <= pixels; j += 16) {
        uint8_t* p = d + j * 3;
        storeBytes(p, mix16(black, loadBytes(p), w0));
        storeBytes(p + 16, mix16(black, loadBytes(p + 16), w1));
        storeBytes(p + 32, mix16(black, loadBytes(p + 32), w2));
    }
    const auto& t = blendTable().t;
    for (int k = j * 3; k < pixels * 3; ++k) d[k] = t[weights[k % 3]][d[k]];
}

// The mask transitions and the text layer go 16 pixels at a time in this one form; on x86-64 it is
// also built for AVX2, where the 16-bit lanes of a block fit one register.
#if WIDE_KERNELS
#define ROW_CLONES __attribute__((target_clones("avx2", "ssse3", "default")))
#else
#define ROW_CLONES
#endif

// x / 255 floored for a product of two bytes (x <= 255 * 255), in 16-bit lanes throughout.
KERNEL U16x16 div255Product(U16x16 x) { return (x + 1 + (x >> 8)) >> 8; }

// The blue-byte places of the three 16-byte blocks of 16 pixels.
const U8x16 blue0 = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255};
const U8x16 blue1 = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0};
const U8x16 blue2 = {0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
// One byte per pixel spread over the pixel's three bytes, for the three blocks of 16 pixels.
const U8x16 spread0 = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5};
const U8x16 spread1 = {5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10};
const U8x16 spread2 = {10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15};

// The mask values of 16 pixels spread over their three bytes, as the three blocks.
KERNEL void maskBlocks(const uint8_t* mb, U8x16 m[3]) {
    m[0] = pickBytes(loadBytes(mb), pick0);
    m[1] = pickBytes(loadBytes(mb + 15), pick1);
    m[2] = pickBytes(loadBytes(mb + 30), pick2);
}

ROW_CLONES void revealRow(uint8_t* out, uint8_t* mask, const uint8_t* now, int pixels, int level) {
    const U8x16 lv = splat(static_cast<uint8_t>(level)), blue[3] = {blue0, blue1, blue2};
    int j = 0;
    for (; j + 16 <= pixels; j += 16) {
        uint8_t* mb = mask + j * 3;
        U8x16 m[3], take[3];
        maskBlocks(mb, m);
        for (int b = 0; b < 3; ++b) take[b] = (U8x16)(m[b] <= lv);
        if (allBytesAre(take[0] | take[1] | take[2], 0)) continue;  // nothing reaches the level here
        uint8_t* ob = out + j * 3;
        const uint8_t* nb = now + j * 3;
        for (int b = 0; b < 3; ++b) {
            storeBytes(ob + 16 * b, (loadBytes(nb + 16 * b) & take[b]) | (loadBytes(ob + 16 * b) & ~take[b]));
            storeBytes(mb + 16 * b, loadBytes(mb + 16 * b) | (take[b] & blue[b]));
        }
    }
    for (; j < pixels; ++j) {
        if (mask[j * 3] > level) continue;
        std::memcpy(out + j * 3, now + j * 3, 3);
        mask[j * 3] = 255;
    }
}

ROW_CLONES void fadeRow(uint8_t* out, const uint8_t* was, const uint8_t* now, const uint8_t* mask, uint8_t* done,
                        int pixels, int level) {
    typedef int16_t I16x16 __attribute__((vector_size(32)));
    const I16x16 zero = {};
    const I16x16 lv = zero + static_cast<int16_t>(level), full = zero + 255;
    int j = 0;
    for (; j + 16 <= pixels; j += 16) {
        U8x16 m[3];
        maskBlocks(mask + j * 3, m);
        uint8_t* ob = out + j * 3;
        uint8_t* fb = done + j * 3;
        for (int b = 0; b < 3; ++b) {
            I16x16 diff = lv - (I16x16)widen(m[b]);
            // Pixels already done, or not reached yet, stay; the others take the new picture by diff.
            const U8x16 flags = loadBytes(fb + 16 * b);
            I16x16 stay = (I16x16)(widen(flags) != 0) | (I16x16)(diff <= 0);
            I16x16 w = diff & ~(I16x16)(diff < 0);
            I16x16 over = (I16x16)(w > 254);
            U16x16 weight = (U16x16)((w & ~over) | (full & over));
            U16x16 mixed = div255Product(widen(loadBytes(now + j * 3 + 16 * b)) * weight) +
                           div255Product(widen(loadBytes(was + j * 3 + 16 * b)) * (255 - weight));
            U16x16 kept = widen(loadBytes(ob + 16 * b));
            storeBytes(ob + 16 * b, narrow((mixed & ~(U16x16)stay) | (kept & (U16x16)stay)));
            storeBytes(fb + 16 * b, flags | narrow((U16x16)over & 1));
        }
    }
    const auto& t = blendTable().t;
    for (; j < pixels; ++j) {
        if (done[j * 3]) continue;
        int diff = level - mask[j * 3];
        if (diff > 254) {
            std::memcpy(out + j * 3, now + j * 3, 3);
            std::memset(done + j * 3, 1, 3);
        } else if (diff > 0) {
            for (int b = 0; b < 3; ++b) out[j * 3 + b] = static_cast<uint8_t>(t[diff][now[j * 3 + b]] + t[255 - diff][was[j * 3 + b]]);
        }
    }
}

ROW_CLONES void textLayerRow(uint8_t* d, const uint8_t* colour, const uint8_t* coverage, int pixels, bool rightShadow) {
    const U8x16 spread[3] = {spread0, spread1, spread2};
    const U8x16 toRight = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    int j = 0;
    for (; j + 16 <= pixels; j += 16) {
        const U8x16 a = loadBytes(coverage + j);
        U8x16 left = {};
        if (rightShadow) {
            left = pickBytes(a, toRight);
            left[0] = j > 0 ? coverage[j - 1] : 0;
        }
        if (allBytesAre(a | left, 0)) continue;  // no text and no shadow here
        uint8_t* db = d + j * 3;
        for (int b = 0; b < 3; ++b) {
            const U16x16 own = widen(pickBytes(a, spread[b]));
            U16x16 v = div255Product(widen(loadBytes(db + 16 * b)) * (255 - widen(pickBytes(left, spread[b]))));
            U16x16 lit = widen(loadBytes(colour + j * 3 + 16 * b)) + div255Product(v * (255 - own));
            lit = (lit & ~(U16x16)(lit > 255)) | (255 & (U16x16)(lit > 255));
            const U16x16 inked = (U16x16)(own != 0);
            storeBytes(db + 16 * b, narrow((lit & inked) | (v & ~inked)));
        }
    }
    const auto& t = blendTable().t;
    for (; j < pixels; ++j) {
        uint8_t* q = d + j * 3;
        const int ap = rightShadow && j > 0 ? coverage[j - 1] : 0, a = coverage[j];
        for (int b = 0; b < 3; ++b) {
            int v = t[255 - ap][q[b]];
            if (a) v = std::min(255, colour[j * 3 + b] + t[255 - a][v]);
            q[b] = static_cast<uint8_t>(v);
        }
    }
}

PORTABLE_CLONES void maskedRowPortable(uint8_t* d, const uint8_t* c, const uint8_t* m, int pixels, int alpha) {
    maskedRowFrom(0, d, c, m, pixels, alpha);
}
PORTABLE_CLONES void constantRowPortable(uint8_t* d, const uint8_t* s, int keep, int bytes) {
    constantRowFrom(0, d, s, keep, bytes);
}
PORTABLE_CLONES void constantRowIntoPortable(uint8_t* out, const uint8_t* s, const uint8_t* d, int keep, int bytes, int parity) {
    constantRowIntoFrom(0, out, s, d, keep, bytes, parity);
}

PORTABLE_CLONES void multiplyRowPortable(uint8_t* d, const uint8_t weights[3], int pixels) {
    multiplyRowFrom(0, d, weights, pixels);
}

#if WIDE_KERNELS
#define WIDE __attribute__((target("avx2")))

WIDE KERNEL __m256i div255Wide(__m256i x) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<int16_t>(0x8081))), 7);
}
// 32 bytes in two halves of 16-bit lanes (unpacking against zero and packing back keep the order).
WIDE KERNEL __m256i mix32(__m256i s, __m256i d, __m256i k) {
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255);
    __m256i klo = _mm256_unpacklo_epi8(k, zero), khi = _mm256_unpackhi_epi8(k, zero);
    __m256i lo = _mm256_add_epi16(div255Wide(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), _mm256_sub_epi16(full, klo))),
                                  div255Wide(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), klo)));
    __m256i hi = _mm256_add_epi16(div255Wide(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), _mm256_sub_epi16(full, khi))),
                                  div255Wide(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), khi)));
    return _mm256_packus_epi16(lo, hi);
}
WIDE KERNEL __m256i withOpacity(__m256i k, __m256i alpha) {
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255);
    __m256i lo = _mm256_sub_epi16(full, div255Wide(_mm256_mullo_epi16(_mm256_sub_epi16(full, _mm256_unpacklo_epi8(k, zero)), alpha)));
    __m256i hi = _mm256_sub_epi16(full, div255Wide(_mm256_mullo_epi16(_mm256_sub_epi16(full, _mm256_unpackhi_epi8(k, zero)), alpha)));
    return _mm256_packus_epi16(lo, hi);
}
WIDE KERNEL __m256i load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
WIDE KERNEL void store32(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
// Two 16-byte loads side by side.
WIDE KERNEL __m256i loadPair(const uint8_t* low, const uint8_t* high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}
WIDE KERNEL __m256i pickPair(const U8x16& low, const U8x16& high) {
    __m128i l, h;
    std::memcpy(&l, &low, 16);
    std::memcpy(&h, &high, 16);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(l), h, 1);
}

// 32 pixels (96 bytes) at a time: the six blocks of 16 output bytes take their mask bytes from loads
// at 0, 15, 30, 48, 63 and 78 with the three shuffles in turn.
WIDE void maskedRowWide(uint8_t* d, const uint8_t* c, const uint8_t* m, int pixels, int alpha) {
    const __m256i p01 = pickPair(pick0, pick1), p20 = pickPair(pick2, pick0), p12 = pickPair(pick1, pick2);
    const __m256i opacity = _mm256_set1_epi16(static_cast<int16_t>(alpha < 0 ? 255 : alpha));
    const __m256i ones = _mm256_set1_epi8(-1);
    int j = 0;
    for (; j + 32 <= pixels; j += 32) {
        const uint8_t* mb = m + j * 3;
        __m256i k0 = _mm256_shuffle_epi8(loadPair(mb, mb + 15), p01);
        __m256i k1 = _mm256_shuffle_epi8(loadPair(mb + 30, mb + 48), p20);
        __m256i k2 = _mm256_shuffle_epi8(loadPair(mb + 63, mb + 78), p12);
        if (alpha >= 0) {
            k0 = withOpacity(k0, opacity);
            k1 = withOpacity(k1, opacity);
            k2 = withOpacity(k2, opacity);
        }
        __m256i both = _mm256_and_si256(_mm256_and_si256(k0, k1), k2);
        if (_mm256_testc_si256(both, ones)) continue;  // transparent: the target stays
        uint8_t* db = d + j * 3;
        const uint8_t* cb = c + j * 3;
        __m256i either = _mm256_or_si256(_mm256_or_si256(k0, k1), k2);
        if (_mm256_testz_si256(either, either)) {  // opaque: the picture's bytes
            std::memcpy(db, cb, 96);
            continue;
        }
        store32(db, mix32(load32(cb), load32(db), k0));
        store32(db + 32, mix32(load32(cb + 32), load32(db + 32), k1));
        store32(db + 64, mix32(load32(cb + 64), load32(db + 64), k2));
    }
    maskedRowFrom(j, d, c, m, pixels, alpha);
}

WIDE void constantRowWide(uint8_t* d, const uint8_t* s, int keep, int bytes) {
    const __m256i w = _mm256_set1_epi8(static_cast<char>(keep));
    int k = 0;
    for (; k + 32 <= bytes; k += 32) store32(d + k, mix32(load32(s + k), load32(d + k), w));
    constantRowFrom(k, d, s, keep, bytes);
}

// The bytes of one parity are the low (even) or high (odd) bytes of the 16-bit lanes, so they are
// blended in place in their lanes, half the work of blending every byte.
WIDE void constantRowIntoWide(uint8_t* out, const uint8_t* s, const uint8_t* d, int keep, int bytes, int parity) {
    const __m256i take = _mm256_set1_epi16(static_cast<int16_t>(255 - keep)), kept = _mm256_set1_epi16(static_cast<int16_t>(keep));
    const __m256i low = _mm256_set1_epi16(0x00FF);
    int k = 0;
    for (; k + 32 <= bytes; k += 32) {
        __m256i S = load32(s + k), D = load32(d + k), O = load32(out + k);
        if (parity) {
            S = _mm256_srli_epi16(S, 8);
            D = _mm256_srli_epi16(D, 8);
        } else {
            S = _mm256_and_si256(S, low);
            D = _mm256_and_si256(D, low);
        }
        __m256i r = _mm256_add_epi16(div255Wide(_mm256_mullo_epi16(S, take)), div255Wide(_mm256_mullo_epi16(D, kept)));
        O = parity ? _mm256_or_si256(_mm256_and_si256(O, low), _mm256_slli_epi16(r, 8))
                   : _mm256_or_si256(_mm256_andnot_si256(low, O), r);
        store32(out + k, O);
    }
    constantRowIntoFrom(k, out, s, d, keep, bytes, parity);
}

// 32 pixels (96 bytes) at a time: the three blocks of 32 start at bytes 0, 2 and 1 of the pattern.
WIDE void multiplyRowWide(uint8_t* d, const uint8_t weights[3], int pixels) {
    const __m256i w0 = pickPair(patternFrom(weights, 0), patternFrom(weights, 1));
    const __m256i w1 = pickPair(patternFrom(weights, 2), patternFrom(weights, 0));
    const __m256i w2 = pickPair(patternFrom(weights, 1), patternFrom(weights, 2));
    const __m256i black = _mm256_setzero_si256();
    int j = 0;
    for (; j + 32 <= pixels; j += 32) {
        uint8_t* p = d + j * 3;
        store32(p, mix32(black, load32(p), w0));
        store32(p + 32, mix32(black, load32(p + 32), w1));
        store32(p + 64, mix32(black, load32(p + 64), w2));
    }
    multiplyRowFrom(j, d, weights, pixels);
}

bool processorHasWideKernels() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
bool wideKernels = processorHasWideKernels();
#else
bool processorHasWideKernels() { return false; }
bool wideKernels = false;
#endif

}  // namespace

void useWideBlendKernels(bool on) { wideKernels = on && processorHasWideKernels(); }

void blendMaskedRow(uint8_t* d, const uint8_t* colour, const uint8_t* mask, int pixels, int alpha) {
#if WIDE_KERNELS
    if (wideKernels) return maskedRowWide(d, colour, mask, pixels, alpha);
#endif
    maskedRowPortable(d, colour, mask, pixels, alpha);
}

void blendConstantRow(uint8_t* d, const uint8_t* s, int keep, int bytes) {
#if WIDE_KERNELS
    if (wideKernels) return constantRowWide(d, s, keep, bytes);
#endif
    constantRowPortable(d, s, keep, bytes);
}

void blendConstantRowInto(uint8_t* out, const uint8_t* s, const uint8_t* d, int keep, int bytes, int parity) {
#if WIDE_KERNELS
    if (wideKernels) return constantRowIntoWide(out, s, d, keep, bytes, parity);
#endif
    constantRowIntoPortable(out, s, d, keep, bytes, parity);
}

void revealRowAtLevel(uint8_t* out, uint8_t* mask, const uint8_t* now, int pixels, int level) {
    revealRow(out, mask, now, pixels, level);
}

void fadeRowAtLevel(uint8_t* out, const uint8_t* was, const uint8_t* now, const uint8_t* mask, uint8_t* done, int pixels,
                    int level) {
    fadeRow(out, was, now, mask, done, pixels, level);
}

void blendTextLayerRow(uint8_t* d, const uint8_t* colour, const uint8_t* coverage, int pixels, bool rightShadow) {
    textLayerRow(d, colour, coverage, pixels, rightShadow);
}

void multiplyRow(uint8_t* d, const uint8_t weights[3], int pixels) {
#if WIDE_KERNELS
    if (wideKernels) return multiplyRowWide(d, weights, pixels);
#endif
    multiplyRowPortable(d, weights, pixels);
}
