// A module's serialize function runs the same field calls to write and to read; what it wrote reads
// back field for field, in the engine's data-file layout.
#include <gtest/gtest.h>

#include "engine/serializer.h"

namespace {

struct Fields {
    int32_t number = 0;
    bool flag = false;
    std::string text;
    int32_t last = 0;
};

void serialize(Serializer& s, Fields& f) {
    s.i32(f.number);
    s.boolean(f.flag);
    s.str(f.text);
    s.i32(f.last);
}

TEST(Serializer, WritesLittleEndianAndNulTerminatedAndReadsBack) {
    Fields out{-2, true, "ab", 0x01020304};
    Serializer w;
    serialize(w, out);
    const std::vector<uint8_t> expected = {0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 'a', 'b', 0, 4, 3, 2, 1};
    const std::vector<uint8_t> written(w.bytes().begin(), w.bytes().end());
    EXPECT_EQ(written, expected);

    Serializer r(written);
    Fields in;
    serialize(r, in);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(in.number, -2);
    EXPECT_TRUE(in.flag);
    EXPECT_EQ(in.text, "ab");
    EXPECT_EQ(in.last, 0x01020304);
}

// A short file never reads past its end: the missing fields come back zero or empty and ok() says so.
TEST(Serializer, ATruncatedFileReadsAsMissingFields) {
    for (size_t cut : {size_t(0), size_t(3), size_t(9), size_t(14)}) {
        Fields out{7, true, "ab", 9};
        Serializer w;
        serialize(w, out);
        std::vector<uint8_t> bytes(w.bytes().begin(), w.bytes().begin() + static_cast<long>(cut));
        Serializer r(bytes);
        Fields in{1, true, "old", 1};
        serialize(r, in);
        EXPECT_FALSE(r.ok()) << cut;
        EXPECT_EQ(in.last, 0) << cut;
    }
}

}  // namespace
