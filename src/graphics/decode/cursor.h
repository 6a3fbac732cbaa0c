// Mouse cursor files: the static cursor (.cur: a directory of pictures, each a device-independent
// bitmap with an AND mask, or a PNG, with its hot spot) and the animated cursor (.ani: a RIFF "ACON"
// file of such cursors with their display rates and order). Every size and count a file claims is
// checked against the bytes it has and against fixed limits before anything is made of it.
#pragma once
#include <string>
#include <vector>

#include "platform/platform.h"

struct CursorFrames {
    std::vector<CursorImage> frames;  // in display order
    std::vector<int> delaysMs;        // per frame
};

// The largest cursor picture read (the format's own limit) and the most frames of an animation.
constexpr int maxCursorSide = 256;
constexpr size_t maxCursorFrames = 1024;

// False with a reason when the data is no usable cursor file.
bool decodeCursor(const std::vector<char>& bytes, CursorFrames& out, std::string& why);
