// The blend of whole rows of 24-bit pixels, shared by drawImage and the transitions. Every kernel
// gives exactly the blend table's result for every byte: with k the weight of the target byte,
//   d = T[255 - k][s] + T[k][d]        where T[a][b] = a * b / 255, floored.
// The rows are done many bytes at a time, with the widest registers the processor has.
#pragma once
#include <cstdint>

// An alpha picture's row: pixel j has the colour colour[3j..3j+2] and the mask mask[3j] (its blue
// byte), which is the target's weight; with an opacity (alpha 0..255; -1 opaque) the weight becomes
// 255 - (255 - mask) * alpha / 255.
void blendMaskedRow(uint8_t* d, const uint8_t* colour, const uint8_t* mask, int pixels, int alpha);

// A row of `bytes` bytes with one weight for all: d = T[255 - keep][s] + T[keep][d].
void blendConstantRow(uint8_t* d, const uint8_t* s, int keep, int bytes);

// The same written to out, from s and d left as they are, for the bytes k with k % 2 == parity only
// (a cross-fade frame does every other byte).
void blendConstantRowInto(uint8_t* out, const uint8_t* s, const uint8_t* d, int keep, int bytes, int parity);

// A row of `pixels` pixels multiplied by a colour: d = T[weights[k % 3]][d] for byte k (the weights
// in the pixels' byte order: blue, green, red).
void multiplyRow(uint8_t* d, const uint8_t weights[3], int pixels);

// The mask transitions, over `pixels` pixels of a row whose mask values are the blue bytes mask[3j].
// Threshold: pixels whose mask value is at most level (0..254) take the new picture's bytes and their
// mask value becomes 255, so that they are taken once.
void revealRowAtLevel(uint8_t* out, uint8_t* mask, const uint8_t* now, int pixels, int level);
// Fade: pixels whose done flags (one byte per pixel byte, the three alike) are clear, with diff =
// level - mask value: diff > 254 takes the new picture's bytes and sets the flags; 0 < diff <= 254
// gives out = T[diff][now] + T[255 - diff][was]; the others stay.
void fadeRowAtLevel(uint8_t* out, const uint8_t* was, const uint8_t* now, const uint8_t* mask, uint8_t* done, int pixels,
                    int level);

// The message window's text layer over `pixels` pixels of a row: pixel j, first darkened by its
// left neighbour's coverage when rightShadow (d = T[255 - a(j-1)][d]; the first pixel has none),
// becomes min(255, colour + T[255 - a(j)][d]) where its coverage a(j) is not zero.
void blendTextLayerRow(uint8_t* d, const uint8_t* colour, const uint8_t* coverage, int pixels, bool rightShadow);

// For tests: false makes the kernels use their portable form even where the processor has wider
// registers (the results are the same).
void useWideBlendKernels(bool on);
