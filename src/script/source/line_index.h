// File and line of a script offset in a few steps: locateOffset walks the buffer from its start, which
// is fine for one error report but not for the debug window (a place per command) or the checker (a
// place per finding). The index gives the same answers as locateOffset.
#pragma once
#include <cstdint>
#include <vector>

struct ScriptSource;

struct LineIndex {
    int32_t builtFor = -1;              // script length the index belongs to
    std::vector<int32_t> lineFeeds;     // offsets of every LF, ascending
    int32_t fileStep[99] = {};          // offset at which the file number steps from k to k + 1
};

// (Re)builds the index when the script's length changed since it was built.
void prepareLineIndex(LineIndex& index, const ScriptSource& src);
// As locateOffset: the file number and the 1-based line.
void locateIndexed(const LineIndex& index, const ScriptSource& src, int32_t offset, int& file, int& line);
