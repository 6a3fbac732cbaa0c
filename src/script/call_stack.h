// The one call stack shared by gosub, user commands, the text hooks and for loops.
#pragma once
#include <cstdint>

struct CallStack {
    static constexpr int capacity = 1000;
    int32_t entries[capacity] = {};
    int32_t depth = 0;
};
