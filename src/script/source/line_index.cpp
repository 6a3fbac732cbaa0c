#include "script/source/line_index.h"

#include <algorithm>
#include <cstring>

#include "script/source/source.h"

void prepareLineIndex(LineIndex& index, const ScriptSource& src) {
    if (index.builtFor == src.length) return;
    index.lineFeeds.clear();
    const char* t = src.text.data();
    for (const char* p = t; p < t + src.length;) {
        const void* lf = std::memchr(p, '\n', static_cast<size_t>(t + src.length - p));
        if (!lf) break;
        const char* at = static_cast<const char*>(lf);
        index.lineFeeds.push_back(static_cast<int32_t>(at - t));
        p = at + 1;
    }
    // Walking the buffer, the file number steps at most once per byte: at the first byte past the
    // end of the current file. Files that end at the same offset (the packed script) step on
    // successive bytes.
    int32_t previous = -1;
    for (int k = 0; k < 99; ++k) {
        int32_t step = std::max(src.fileEnds[k] + 1, previous + 1);
        index.fileStep[k] = step;
        previous = step;
    }
    index.builtFor = src.length;
}

void locateIndexed(const LineIndex& index, const ScriptSource& src, int32_t offset, int& file, int& line) {
    int32_t last = std::min(offset, src.length);  // bytes before `last` are walked
    auto linesBefore = [&](int32_t pos) {
        return static_cast<int>(std::lower_bound(index.lineFeeds.begin(), index.lineFeeds.end(), pos) -
                                index.lineFeeds.begin());
    };
    int f = 0;
    while (f < 99 && index.fileStep[f] < last) ++f;
    int atFileStart = f > 0 ? linesBefore(index.fileStep[f - 1]) : 0;
    file = f;
    line = linesBefore(last) - atFileStart + 1;
}
