// A movie's YUV 4:2:0 pictures to the screen's 24-bit BGR at their own size, the common case of a
// movie shown where it fits, without the general scaler. The arithmetic is the 16-bit fixed point of
// BT.601 limited range that FFmpeg's own x86 converter uses, so the colours are the scaler's.
#pragma once
#include <cstdint>

struct YuvPicture {
    const uint8_t* planes[3];  // Y, U, V
    int strides[3];
    int width, height;
};

// The ways to convert: one pixel at a time on any processor, or many at once with the x86 vector
// extensions named.
enum class PictureConvertForm { Plain, Avx2, Avx512 };

// Converts `p` into BGR rows from the top, `stride` bytes apart (negative: rows go upward in memory).
// False, with nothing written, when this processor has no fast form (the caller uses the scaler).
bool convertYuv420ToBgr(const YuvPicture& p, uint8_t* dst, int stride);

// The same by the form given; false, with nothing written, when this processor lacks it.
bool convertYuv420ToBgrWith(PictureConvertForm form, const YuvPicture& p, uint8_t* dst, int stride);

// The same one pixel at a time, on any processor: the reference of the fast form, and its row tails.
void convertYuv420ToBgrPlain(const YuvPicture& p, uint8_t* dst, int stride);
