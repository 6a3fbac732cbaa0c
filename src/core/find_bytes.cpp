#include "core/find_bytes.h"

#include <cstdint>
#include <cstring>
#include <vector>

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
TextMode textModeTail(char* begin, char* w, const char* r, const char* end) {
    for (;;) {
        const char* hit = findEitherPortable(r, end, '\r', 0x1A);
        if (w != r) std::memmove(w, r, static_cast<size_t>(hit - r));
        w += hit - r;
        if (hit == end) return {static_cast<size_t>(w - begin), false};
        if (!passCrOrEnd(r, w, hit, end)) return {static_cast<size_t>(w - begin), true};
    }
}

// Sixteen bytes a step, moving each block without a hit to its new place as it goes (w + 16 <= r + 16:
// a whole block's store reaches no byte still to read).
TextMode toTextModePortable(char* begin, size_t size) {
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
        if (!passCrOrEnd(r, w, r + i, end)) return {static_cast<size_t>(w - begin), true};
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
WIDE TextMode toTextModeWide(char* begin, size_t size) {
    const char* const end = begin + size;
    char* w = begin;
    const char* r = w;
    const __m256i cr = _mm256_set1_epi8('\r'), eof = _mm256_set1_epi8(0x1A);
    while (end - r >= 64) {
        uint64_t hits = hitsOf64(r, cr, eof);
        bool far = r - w >= 64;
        if (far && hits && end - r >= 128) {
            if (!passBlockHits(r, w, hits, end)) return {static_cast<size_t>(w - begin), true};
            continue;
        }
        if (far || !hits) {
            if (w != r) copy64(w, r);
            if (!hits) {
                r += 64;
                w += 64;
                continue;
            }
        }
        int i = __builtin_ctzll(hits);
        if (!far && w != r) std::memmove(w, r, static_cast<size_t>(i));
        w += i;
        if (!passCrOrEnd(r, w, r + i, end)) return {static_cast<size_t>(w - begin), true};
    }
    return textModeTail(begin, w, r, end);
}

// Text mode sixty-four bytes a step with AVX-512: the bytes kept (all but each CR before an LF, and
// all from a 0x1A on) are packed together in a register and stored whole at w (w <= r, so the store
// reaches no byte still to be read); the `*` and NUL bytes kept are noted on the way.
#define WIDEST __attribute__((target("avx512f,avx512bw,avx512vbmi2,bmi2,popcnt")))

// Notes where the marked bytes of a block land: bit b of `marks` (a kept byte) lands after the kept
// bytes below it.
WIDEST inline void noteMarks(uint64_t marks, uint64_t keep, size_t at, std::vector<int32_t>& notes) {
    for (; marks; marks &= marks - 1) {
        uint64_t below = (marks & -marks) - 1;
        notes.push_back(static_cast<int32_t>(at + static_cast<size_t>(__builtin_popcountll(keep & below))));
    }
}

// One block (the bytes of `inBlock`; `lfAfter`: whether the byte after it is an LF) written at w;
// false when a 0x1A ended the text.
WIDEST inline bool packBlock(char*& w, const char* r, uint64_t inBlock, bool lfAfter, char* begin, int32_t base,
                             std::vector<int32_t>* notes) {
    __m512i v = _mm512_maskz_loadu_epi8(inBlock, r);
    uint64_t crs = _mm512_mask_cmpeq_epi8_mask(inBlock, v, _mm512_set1_epi8('\r'));
    uint64_t lfs = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\n'));
    uint64_t keep = inBlock & ~(crs & ((lfs >> 1) | static_cast<uint64_t>(lfAfter) << 63));
    // The rare bytes (0x1A, `*`, NUL) found at once: the least of the byte and its distances from
    // 0x1A and `*` is zero at each (a byte past the block reads as NUL here).
    __m512i least = _mm512_min_epu8(v, _mm512_min_epu8(_mm512_xor_si512(v, _mm512_set1_epi8(0x1A)),
                                                         _mm512_xor_si512(v, _mm512_set1_epi8('*'))));
    uint64_t rare = _mm512_mask_testn_epi8_mask(inBlock, least, least);
    uint64_t eofs = 0;
    if (rare) {
        eofs = _mm512_mask_cmpeq_epi8_mask(rare, v, _mm512_set1_epi8(0x1A));
        if (eofs) keep &= (eofs & -eofs) - 1;
        if (uint64_t marks = rare & keep & ~eofs; marks && notes)
            noteMarks(marks, keep, static_cast<size_t>(w - begin) + static_cast<size_t>(base), *notes);
    }
    if (keep == ~uint64_t{0}) {
        if (w != r) _mm512_storeu_si512(w, v);  // nothing dropped: the block stays whole
    } else {
        __m512i packed = _mm512_maskz_compress_epi8(keep, v);
        if (inBlock == ~uint64_t{0}) _mm512_storeu_si512(w, packed);
        else _mm512_mask_storeu_epi8(w, _bzhi_u64(~uint64_t{0}, static_cast<unsigned>(__builtin_popcountll(keep))), packed);
    }
    w += __builtin_popcountll(keep);
    return eofs == 0;
}

WIDEST TextMode toTextModeWidest(char* begin, size_t size, std::vector<int32_t>* notes, int32_t base) {
    const char* const end = begin + size;
    char* w = begin;
    const char* r = begin;
    for (; end - r > 64; r += 64)
        if (!packBlock(w, r, ~uint64_t{0}, r[64] == '\n', begin, base, notes)) return {static_cast<size_t>(w - begin), true};
    uint64_t inBlock = _bzhi_u64(~uint64_t{0}, static_cast<unsigned>(end - r));
    bool ended = !packBlock(w, r, inBlock, false, begin, base, notes);
    return {static_cast<size_t>(w - begin), ended};
}

bool processorHasForm(ByteScanForm form) {
    // Asked while statics are set up, maybe before the runtime has looked at the processor.
    __builtin_cpu_init();
    switch (form) {
    case ByteScanForm::Portable: return true;
    case ByteScanForm::Avx2: return __builtin_cpu_supports("avx2");
    case ByteScanForm::Avx512:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2") &&
               __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    }
    return false;
}
#else
bool processorHasForm(ByteScanForm form) { return form == ByteScanForm::Portable; }
#endif

// The fastest form this processor has.
ByteScanForm bestForm() {
    return processorHasForm(ByteScanForm::Avx512) ? ByteScanForm::Avx512
           : processorHasForm(ByteScanForm::Avx2) ? ByteScanForm::Avx2
                                                  : ByteScanForm::Portable;
}
ByteScanForm form = bestForm();

// The `*` and NUL bytes of [text, text + size), noted after text mode by the forms that do not note them
// on the way.
void noteStarsAndNuls(const char* text, size_t size, int32_t base, std::vector<int32_t>& notes) {
    const char* const end = text + size;
    for (const char* p = findEither(text, end, '*', '\0'); p < end; p = findEither(p + 1, end, '*', '\0'))
        notes.push_back(base + static_cast<int32_t>(p - text));
}

}  // namespace

bool processorHasByteScans(ByteScanForm f) { return processorHasForm(f); }

bool useByteScans(ByteScanForm f) {
    if (!processorHasForm(f)) return false;
    form = f;
    return true;
}

const char* findEither(const char* p, const char* end, char a, char b) {
#if WIDE_SCANS
    if (form != ByteScanForm::Portable) return findEitherWide(p, end, a, b);
#endif
    return findEitherPortable(p, end, a, b);
}

TextMode toTextModeInPlace(char* text, size_t size, std::vector<int32_t>* starsAndNuls, int32_t base) {
    if (size == 0) return {0, false};  // an empty range may have no buffer at all
#if WIDE_SCANS
    if (form == ByteScanForm::Avx512) return toTextModeWidest(text, size, starsAndNuls, base);
#endif
    TextMode folded =
#if WIDE_SCANS
        form == ByteScanForm::Avx2 ? toTextModeWide(text, size) :
#endif
                                   toTextModePortable(text, size);
    if (starsAndNuls) noteStarsAndNuls(text, folded.size, base, *starsAndNuls);
    return folded;
}
