// Each pixel: y = (8Y - 128) * 9539 >> 16, u = 8U - 1024, v = 8V - 1024, then
// B = y + (u * 16525 >> 16), G = y + (u * -3209 >> 16) + (v * -6660 >> 16), R = y + (v * 13075 >> 16),
// clamped to 0..255: BT.601 limited range (Y 16..235 to 0..255) in the 13-bit coefficients of
// FFmpeg's x86 converter, whose every colour this reproduces. The fast forms do two rows at a time,
// the chroma of a pair of rows computed once: 32 pixels with AVX2, or 64 with AVX-512 (BW and VBMI,
// whose byte permutes interleave the colours in three steps a block), chosen once at start.
#include "sound/mix/picture_convert.h"

#include <algorithm>
#include <array>

#if defined(__x86_64__) && defined(__GNUC__)
#define WIDE_CONVERT 1
#include <immintrin.h>
#else
#define WIDE_CONVERT 0
#endif

namespace {

constexpr int kY = 9539, kYOffset = 128, kUB = 16525, kUG = -3209, kVG = -6660, kVR = 13075, kCOffset = 1024;

inline int mulHigh(int a, int b) { return (a * b) >> 16; }
inline uint8_t clampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

void plainRow(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* d, int from, int to) {
    for (int x = from; x < to; ++x) {
        const int luma = mulHigh((y[x] << 3) - kYOffset, kY);
        const int cu = (u[x >> 1] << 3) - kCOffset, cv = (v[x >> 1] << 3) - kCOffset;
        d[3 * x] = clampByte(luma + mulHigh(cu, kUB));
        d[3 * x + 1] = clampByte(luma + mulHigh(cu, kUG) + mulHigh(cv, kVG));
        d[3 * x + 2] = clampByte(luma + mulHigh(cv, kVR));
    }
}

#if WIDE_CONVERT
#define WIDE __attribute__((target("avx2")))

// The byte shuffles that spread 16 blue, green or red bytes over the three 16-byte blocks of 16 BGR
// pixels (0x80: a byte of another colour), the same in both lanes.
constexpr std::array<std::array<int8_t, 32>, 9> spreadMasks() {
    std::array<std::array<int8_t, 32>, 9> m{};
    for (int colour = 0; colour < 3; ++colour)
        for (int block = 0; block < 3; ++block)
            for (int i = 0; i < 32; ++i) {
                const int k = block * 16 + i % 16;
                m[static_cast<size_t>(colour * 3 + block)][static_cast<size_t>(i)] =
                    static_cast<int8_t>(k % 3 == colour ? k / 3 : 0x80);
            }
    return m;
}
constexpr auto kSpread = spreadMasks();

WIDE inline __m256i loadMask(int colour, int block) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kSpread[static_cast<size_t>(colour * 3 + block)].data()));
}

struct Chroma {
    __m256i blue, green, red;  // the chroma's share of each colour for 16 pixel pairs
};

// One row's 32 pixels from `y` to `d`.
WIDE inline void wideRow(const uint8_t* y, const Chroma& c, uint8_t* d) {
    const __m256i luma = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y));
    const __m256i scale = _mm256_set1_epi16(kY), offset = _mm256_set1_epi16(kYOffset);
    __m256i even = _mm256_and_si256(luma, _mm256_set1_epi16(0xff));
    __m256i odd = _mm256_srli_epi16(luma, 8);
    even = _mm256_mulhi_epi16(_mm256_sub_epi16(_mm256_slli_epi16(even, 3), offset), scale);
    odd = _mm256_mulhi_epi16(_mm256_sub_epi16(_mm256_slli_epi16(odd, 3), offset), scale);
    // Packing puts each lane's even pixels before its odd ones; the shuffle puts them back in order.
    const __m256i order = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0, 8, 1, 9, 2, 10, 3,
                                           11, 4, 12, 5, 13, 6, 14, 7, 15);
    const __m256i colours[3] = {
        _mm256_shuffle_epi8(_mm256_packus_epi16(_mm256_add_epi16(even, c.blue), _mm256_add_epi16(odd, c.blue)), order),
        _mm256_shuffle_epi8(_mm256_packus_epi16(_mm256_add_epi16(even, c.green), _mm256_add_epi16(odd, c.green)), order),
        _mm256_shuffle_epi8(_mm256_packus_epi16(_mm256_add_epi16(even, c.red), _mm256_add_epi16(odd, c.red)), order)};
    __m256i blocks[3];
    for (int b = 0; b < 3; ++b)
        blocks[b] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(colours[0], loadMask(0, b)),
                                                    _mm256_shuffle_epi8(colours[1], loadMask(1, b))),
                                    _mm256_shuffle_epi8(colours[2], loadMask(2, b)));
    // Lane 0 holds pixels 0-15 and lane 1 pixels 16-31: the blocks go out in that order.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_permute2x128_si256(blocks[0], blocks[1], 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32), _mm256_permute2x128_si256(blocks[2], blocks[0], 0x30));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 64), _mm256_permute2x128_si256(blocks[1], blocks[2], 0x31));
}

// Rows `y0` and (when not null) `y1`, which share the chroma rows `u` and `v`; the pixels done, a
// multiple of 32.
WIDE int wideRows(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0, uint8_t* d1,
                  int width) {
    const __m256i offset = _mm256_set1_epi16(kCOffset);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        __m256i cu = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + x / 2)));
        __m256i cv = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x / 2)));
        cu = _mm256_sub_epi16(_mm256_slli_epi16(cu, 3), offset);
        cv = _mm256_sub_epi16(_mm256_slli_epi16(cv, 3), offset);
        const Chroma c{_mm256_mulhi_epi16(cu, _mm256_set1_epi16(kUB)),
                       _mm256_add_epi16(_mm256_mulhi_epi16(cu, _mm256_set1_epi16(kUG)),
                                        _mm256_mulhi_epi16(cv, _mm256_set1_epi16(kVG))),
                       _mm256_mulhi_epi16(cv, _mm256_set1_epi16(kVR))};
        wideRow(y0 + x, c, d0 + 3 * x);
        if (y1) wideRow(y1 + x, c, d1 + 3 * x);
    }
    return x;
}

#define WIDER __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// The position of pixel p of 64 in the packed colour bytes: each 16-byte lane holds its 8 even
// pixels, then its 8 odd ones.
constexpr int packedAt(int p) { return (p & ~15) | (p & 1 ? 8 : 0) | ((p & 15) >> 1); }

// For each of the three 64-byte blocks of 64 BGR pixels: the byte each place takes from blue (0-63)
// or green (64-127), or from red where the red mask has the place.
constexpr std::array<std::array<int8_t, 64>, 3> interleaveIndices() {
    std::array<std::array<int8_t, 64>, 3> m{};
    for (int block = 0; block < 3; ++block)
        for (int i = 0; i < 64; ++i) {
            const int k = block * 64 + i;
            m[static_cast<size_t>(block)][static_cast<size_t>(i)] = static_cast<int8_t>(packedAt(k / 3) + (k % 3 == 1 ? 64 : 0));
        }
    return m;
}
constexpr uint64_t redPlaces(int block) {
    uint64_t m = 0;
    for (int i = 0; i < 64; ++i)
        if ((block * 64 + i) % 3 == 2) m |= uint64_t{1} << i;
    return m;
}
constexpr auto kInterleave = interleaveIndices();
constexpr uint64_t kRedPlaces[3] = {redPlaces(0), redPlaces(1), redPlaces(2)};

struct WideChroma {
    __m512i blue, green, red;  // the chroma's share of each colour for 32 pixel pairs
};

// One row's 64 pixels from `y` to `d`.
WIDER inline void widerRow(const uint8_t* y, const WideChroma& c, uint8_t* d) {
    const __m512i luma = _mm512_loadu_si512(y);
    const __m512i scale = _mm512_set1_epi16(kY), offset = _mm512_set1_epi16(kYOffset);
    __m512i even = _mm512_and_si512(luma, _mm512_set1_epi16(0xff));
    __m512i odd = _mm512_srli_epi16(luma, 8);
    even = _mm512_mulhi_epi16(_mm512_sub_epi16(_mm512_slli_epi16(even, 3), offset), scale);
    odd = _mm512_mulhi_epi16(_mm512_sub_epi16(_mm512_slli_epi16(odd, 3), offset), scale);
    // Left in the packed order: the interleaving indices put the pixels back in order.
    const __m512i blue = _mm512_packus_epi16(_mm512_add_epi16(even, c.blue), _mm512_add_epi16(odd, c.blue));
    const __m512i green = _mm512_packus_epi16(_mm512_add_epi16(even, c.green), _mm512_add_epi16(odd, c.green));
    const __m512i red = _mm512_packus_epi16(_mm512_add_epi16(even, c.red), _mm512_add_epi16(odd, c.red));
    for (int b = 0; b < 3; ++b) {
        const __m512i index = _mm512_loadu_si512(kInterleave[static_cast<size_t>(b)].data());
        const __m512i bg = _mm512_permutex2var_epi8(blue, index, green);
        _mm512_storeu_si512(d + 64 * b, _mm512_mask_permutexvar_epi8(bg, kRedPlaces[b], index, red));
    }
}

// As wideRows, 64 pixels at a time.
WIDER int widerRows(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0, uint8_t* d1,
                    int width) {
    const __m512i offset = _mm512_set1_epi16(kCOffset);
    int x = 0;
    for (; x + 64 <= width; x += 64) {
        __m512i cu = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + x / 2)));
        __m512i cv = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + x / 2)));
        cu = _mm512_sub_epi16(_mm512_slli_epi16(cu, 3), offset);
        cv = _mm512_sub_epi16(_mm512_slli_epi16(cv, 3), offset);
        const WideChroma c{_mm512_mulhi_epi16(cu, _mm512_set1_epi16(kUB)),
                           _mm512_add_epi16(_mm512_mulhi_epi16(cu, _mm512_set1_epi16(kUG)),
                                            _mm512_mulhi_epi16(cv, _mm512_set1_epi16(kVG))),
                           _mm512_mulhi_epi16(cv, _mm512_set1_epi16(kVR))};
        widerRow(y0 + x, c, d0 + 3 * x);
        if (y1) widerRow(y1 + x, c, d1 + 3 * x);
    }
    return x;
}

bool processorHas(PictureConvertForm form) {
    // Asked while statics are set up, maybe before the runtime has looked at the processor.
    __builtin_cpu_init();
    switch (form) {
    case PictureConvertForm::Plain: return true;
    case PictureConvertForm::Avx2: return __builtin_cpu_supports("avx2");
    case PictureConvertForm::Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi");
    }
    return false;
}
#else
bool processorHas(PictureConvertForm form) { return form == PictureConvertForm::Plain; }
#endif

// The fastest form this processor has, found once.
const PictureConvertForm bestForm = processorHas(PictureConvertForm::Avx512) ? PictureConvertForm::Avx512
                                    : processorHas(PictureConvertForm::Avx2)  ? PictureConvertForm::Avx2
                                                                              : PictureConvertForm::Plain;

}  // namespace

void convertYuv420ToBgrPlain(const YuvPicture& p, uint8_t* dst, int stride) {
    for (int row = 0; row < p.height; ++row)
        plainRow(p.planes[0] + static_cast<ptrdiff_t>(row) * p.strides[0],
                 p.planes[1] + static_cast<ptrdiff_t>(row / 2) * p.strides[1],
                 p.planes[2] + static_cast<ptrdiff_t>(row / 2) * p.strides[2], dst + static_cast<ptrdiff_t>(row) * stride, 0,
                 p.width);
}

bool convertYuv420ToBgrWith(PictureConvertForm form, const YuvPicture& p, uint8_t* dst, int stride) {
    if (!processorHas(form)) return false;
    for (int row = 0; row < p.height; row += 2) {
        const uint8_t* y0 = p.planes[0] + static_cast<ptrdiff_t>(row) * p.strides[0];
        const uint8_t* y1 = row + 1 < p.height ? y0 + p.strides[0] : nullptr;
        const uint8_t* u = p.planes[1] + static_cast<ptrdiff_t>(row / 2) * p.strides[1];
        const uint8_t* v = p.planes[2] + static_cast<ptrdiff_t>(row / 2) * p.strides[2];
        uint8_t* d0 = dst + static_cast<ptrdiff_t>(row) * stride;
        uint8_t* d1 = y1 ? d0 + stride : nullptr;
        int done = 0;
#if WIDE_CONVERT
        // Each form leaves the row's tail to the narrower ones.
        if (form == PictureConvertForm::Avx512) done = widerRows(y0, y1, u, v, d0, d1, p.width);
        if (form != PictureConvertForm::Plain)
            done += wideRows(y0 + done, y1 ? y1 + done : nullptr, u + done / 2, v + done / 2, d0 + 3 * done,
                             d1 ? d1 + 3 * done : nullptr, p.width - done);
#endif
        plainRow(y0, u, v, d0, done, p.width);
        if (y1) plainRow(y1, u, v, d1, done, p.width);
    }
    return true;
}

bool convertYuv420ToBgr(const YuvPicture& p, uint8_t* dst, int stride) {
    return bestForm != PictureConvertForm::Plain && convertYuv420ToBgrWith(bestForm, p, dst, stride);
}
