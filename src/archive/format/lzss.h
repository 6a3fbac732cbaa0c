// The LZSS byte stream of archive entries (compression 2): a 256-byte ring that starts as 239 spaces,
// flag bits read most-significant first, literals of 8 bits and copies of 2-17 bytes from the ring.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Decodes at most inLen input bytes into out, stopping when out is full (the rest of the stream would
// be discarded) or when the next bit lies beyond the input. Returns the bytes written.
size_t decodeLzss(const uint8_t* in, size_t inLen, uint8_t* out, size_t outLen);
// Most bytes a stream of inLen bytes can decode to (every 13 bits one 17-byte copy).
size_t lzssOutputBound(size_t inLen);
// A stream that decodes back to data, with the longest back-references the ring allows.
std::vector<uint8_t> encodeLzss(const uint8_t* data, size_t size);
