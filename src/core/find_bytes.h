// Scans over whole scripts: the loader and the label scan look for rare bytes in many megabytes. Each
// scan has a portable form, sixteen bytes a step, and on x86-64 processors with AVX2 a wide form,
// sixty-four bytes a step, picked when the program starts; both give the same result for any bytes.
#pragma once
#include <cstddef>

// The first byte in [p, end) equal to a or b, or end.
const char* findEither(const char* p, const char* end, char a, char b);

// Text-mode reading of [text, text + size) in place: a 0x1A byte ends the text, CR LF becomes LF (a
// lone CR stays). Returns the size left.
size_t toTextModeInPlace(char* text, size_t size);

// Whether the wide forms are used (when the processor has them); the tests compare both forms.
void useWideByteScans(bool on);
