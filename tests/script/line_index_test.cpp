// The line index answers as locateOffset does, at every offset, for numbered files and the packed script.
#include <gtest/gtest.h>

#include "script/source/line_index.h"
#include "script/source/source.h"

namespace {

// Numbered files as the loader joins them: each file's bytes, then the LF that ends it.
ScriptSource joined(const std::vector<std::string>& files) {
    ScriptSource s;
    std::string all;
    // Always 100 file slots; fileEnds[i] is the offset of the LF that closes file i, e.g.
    // {"a\nb\n"} gives fileEnds[0] = 4 and 5 for each empty slot after it.
    for (size_t i = 0; i < 100; ++i) {
        if (i < files.size()) all += files[i];
        s.fileEnds[i] = static_cast<int32_t>(all.size());
        all += '\n';
    }
    s.text.assign(all.begin(), all.end());
    s.length = static_cast<int32_t>(s.text.size());
    s.text.push_back('\0');
    return s;
}

ScriptSource packed(const std::string& bytes) {
    ScriptSource s;
    s.text.assign(bytes.begin(), bytes.end());
    // The one LF appended counts in length; the NUL after it does not.
    s.text.push_back('\n');
    s.length = static_cast<int32_t>(s.text.size());
    s.text.push_back('\0');
    s.fileEnds[99] = 0xFFFFFF;
    return s;
}

void expectSameAsLocate(const ScriptSource& s, const char* what) {
    LineIndex index;
    prepareLineIndex(index, s);
    // Starts at -1 and runs to length+1, so offsets just outside the text on both sides must agree
    // too.
    for (int32_t offset = -1; offset <= s.length + 1; ++offset) {
        int f1 = 0, l1 = 0, f2 = 0, l2 = 0;
        locateOffset(s, offset, f1, l1);
        locateIndexed(index, s, offset, f2, l2);
        ASSERT_EQ(f2, f1) << what << " at " << offset;
        ASSERT_EQ(l2, l1) << what << " at " << offset;
    }
}

TEST(LineIndex, AgreesWithLocateOffset) {
    expectSameAsLocate(joined({"*define\ngame\n*start\nend\n"}), "one file");
    // Empty files between, before, and an empty packed script check slots whose start and end
    // coincide.
    expectSameAsLocate(joined({"a\nb\n", "", "c\n\nd", "", "", "e\n"}), "empty files between");
    expectSameAsLocate(joined({"", "", "x\ny\n"}), "empty first files");
    std::string big;
    for (int i = 0; i < 300; ++i) big += "mov %1," + std::to_string(i) + "\n";
    expectSameAsLocate(packed(big), "packed");
    expectSameAsLocate(packed(""), "empty packed");
}

}  // namespace
