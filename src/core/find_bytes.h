// Scans over whole scripts: the loader and the label scan look for rare bytes in many megabytes. Each
// scan has a portable form, sixteen bytes a step, and on x86-64 processors with AVX2 or AVX-512 wide
// forms, sixty-four bytes a step; the fastest the processor has is picked when the program starts,
// and all give the same result for any bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The first byte in [p, end) equal to a or b, or end.
const char* findEither(const char* p, const char* end, char a, char b);

// Text-mode reading of [text, text + size) in place: a 0x1A byte ends the text, CR LF becomes LF (a
// lone CR stays). Gives the size left, and whether a 0x1A ended the text. With `starsAndNuls`, the
// offset (plus `base`) of every `*` and NUL byte left is added to it, in order.
struct TextMode {
    size_t size;
    bool ended;
};
TextMode toTextModeInPlace(char* text, size_t size, std::vector<int32_t>* starsAndNuls = nullptr, int32_t base = 0);

// The forms; the tests compare them all. Choosing one the processor lacks changes nothing (false).
enum class ByteScanForm { Portable, Avx2, Avx512 };
bool processorHasByteScans(ByteScanForm form);
bool useByteScans(ByteScanForm form);
