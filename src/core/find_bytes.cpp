#include "core/find_bytes.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#define WIDE_SCANS 1
#include <immintrin.h>
#else
#define WIDE_SCANS 0
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const char* findEitherPortable(const char* p, const char* end, char a, char b) {
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
    for (; end - p >= 16; p += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)));
        if (hits) return p + __builtin_ctz(static_cast<unsigned>(hits));
    }
#endif
    for (; p < end; ++p)
        if (*p == a || *p == b) return p;
    return end;
}

// One step of text mode at a CR or 0x1A byte `hit` (w <= hit): false when the text ends there.
inline bool passCrOrEnd(const char*& r, char*& w, const char* hit, const char* end) {
    if (*hit == 0x1A) return false;
    if (hit + 1 >= end || hit[1] != '\n') *w++ = '\r';  // a lone CR stays; before an LF it goes
    r = hit + 1;
    return true;
}

// From r on, writing at w (w <= r): the rest of the text, a byte range at a time between the hits.
size_t textModeTail(char* begin, char* w, const char* r, const char* end) {
    for (;;) {
        const char* hit = findEitherPortable(r, end, '\r', 0x1A);
        if (w != r) std::memmove(w, r, static_cast<size_t>(hit - r));
        w += hit - r;
        if (hit == end || !passCrOrEnd(r, w, hit, end)) break;
    }
    return static_cast<size_t>(w - begin);
}

// Sixteen bytes a step, moving each block without a hit to its new place as it goes (w + 16 <= r + 16:
// a whole block's store reaches no byte still to read).
size_t toTextModePortable(char* begin, size_t size) {
    const char* const end = begin + size;
    char* w = begin;
    const char* r = w;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), eof = _mm_set1_epi8(0x1A);
    while (end - r >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
        int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, eof)));
        if (!hits) {
            if (w != r) _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
            r += 16;
            w += 16;
            continue;
        }
        // Only the bytes before the hit move: a whole store would overwrite bytes still to be read.
        int i = __builtin_ctz(static_cast<unsigned>(hits));
        if (w != r) std::memmove(w, r, static_cast<size_t>(i));
        w += i;
        if (!passCrOrEnd(r, w, r + i, end)) return static_cast<size_t>(w - begin);
    }
#endif
    return textModeTail(begin, w, r, end);
}

#if WIDE_SCANS
#define WIDE __attribute__((target("avx2")))

WIDE inline uint64_t hitsOf64(const char* p, __m256i a, __m256i b) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    uint32_t lo = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(x, a), _mm256_cmpeq_epi8(x, b))));
    uint32_t hi = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(y, a), _mm256_cmpeq_epi8(y, b))));
    return lo | static_cast<uint64_t>(hi) << 32;
}

WIDE const char* findEitherWide(const char* p, const char* end, char a, char b) {
    const __m256i va = _mm256_set1_epi8(a), vb = _mm256_set1_epi8(b);
    for (; end - p >= 64; p += 64)
        if (uint64_t hits = hitsOf64(p, va, vb)) return p + __builtin_ctzll(hits);
    return findEitherPortable(p, end, a, b);
}

WIDE inline void copy64(char* w, const char* r) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r));
    __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(w), x);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(w + 32), y);
}

// Every hit of one block whose bytes lie 64 or more ahead of where they go (w + 64 <= r) and with 128
// bytes to read from r: each piece between the hits moves as one 64-byte copy (the gap never shrinks,
// so a copy reaches no byte still to be read). False when a 0x1A ended the text.
WIDE inline bool passBlockHits(const char*& r, char*& w, uint64_t hits, const char* end) {
    const char* const block = r;
    while (hits) {
        const char* hit = block + __builtin_ctzll(hits);
        copy64(w, r);
        w += hit - r;
        if (!passCrOrEnd(r, w, hit, end)) return false;
        hits &= hits - 1;
    }
    copy64(w, r);
    w += block + 64 - r;
    r = block + 64;
    return true;
}

// Sixty-four bytes a step. Once the text has shrunk by 64 bytes or more (w + 64 <= r), a whole block
// stored at w reaches no byte still to be read, so the bytes before a hit move with the block; before
// that they move alone.
WIDE size_t toTextModeWide(char* begin, size_t size) {
    const char* const end = begin + size;
    char* w = begin;
    const char* r = w;
    const __m256i cr = _mm256_set1_epi8('\r'), eof = _mm256_set1_epi8(0x1A);
    while (end - r >= 64) {
        uint64_t hits = hitsOf64(r, cr, eof);
        bool far = r - w >= 64;
        if (far && hits && end - r >= 128) {
            if (!passBlockHits(r, w, hits, end)) return static_cast<size_t>(w - begin);
            continue;
        }
        if (far || !hits) {
            if (w != r) {
                __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r));
                __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + 32));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(w), x);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(w + 32), y);
            }
            if (!hits) {
                r += 64;
                w += 64;
                continue;
            }
        }
        int i = __builtin_ctzll(hits);
        if (!far && w != r) std::memmove(w, r, static_cast<size_t>(i));
        w += i;
        if (!passCrOrEnd(r, w, r + i, end)) return static_cast<size_t>(w - begin);
    }
    return textModeTail(begin, w, r, end);
}

bool processorHasWideScans() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
bool wideScans = processorHasWideScans();
#else
bool processorHasWideScans() { return false; }
bool wideScans = false;
#endif

}  // namespace

void useWideByteScans(bool on) { wideScans = on && processorHasWideScans(); }

const char* findEither(const char* p, const char* end, char a, char b) {
#if WIDE_SCANS
    if (wideScans) return findEitherWide(p, end, a, b);
#endif
    return findEitherPortable(p, end, a, b);
}

size_t toTextModeInPlace(char* text, size_t size) {
    if (size == 0) return 0;  // an empty range may have no buffer at all
#if WIDE_SCANS
    if (wideScans) return toTextModeWide(text, size);
#endif
    return toTextModePortable(text, size);
}
