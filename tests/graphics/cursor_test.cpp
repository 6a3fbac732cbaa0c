// Mouse cursors: .cur and .ani files made by hand, decoded into the window's cursor, and the
// mousecursor command with its errors; broken files never get further than a line on standard error.
#include <gtest/gtest.h>

#include "graphics/decode/cursor.h"
#include "support/test_game.h"

namespace {

// Writes the low byte first. le32 is the low 16 bits followed by the high 16 bits.
std::string le16(uint32_t v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// A 2 x 2 picture, 24-bit, with its AND mask: red, green on top, blue and a transparent pixel below.
std::string cursorBitmap(int32_t claimedWidth = 2) {
    // A 40-byte info header: width claimedWidth, height 4 (the colour rows and the mask rows
    // counted together, as icon pictures store them), 1 plane, 24 bits per pixel, and zeros for
    // the rest.
    std::string dib = le32(40) + le32(uint32_t(claimedWidth)) + le32(4) + le16(1) + le16(24) + le32(0) + le32(0) +
                      le32(0) + le32(0) + le32(0) + le32(0);
    // Colour rows bottom-up, each padded to 8 bytes (blue, green, red order).
    dib += std::string("\xFF\0\0" "\xFF\xFF\xFF", 6) + std::string(2, '\0');
    dib += std::string("\0\0\xFF" "\0\xFF\0", 6) + std::string(2, '\0');
    // Mask rows bottom-up, 4 bytes each: the bottom right pixel is transparent.
    dib += std::string("\x40\0\0\0", 4) + std::string(4, '\0');
    return dib;
}

// Builds a directory: reserved 0, type 2, 1 entry. The entry holds a 2 x 2 size with zero colours,
// the hot spot in the next two 16-bit fields, then the picture's size and offset. An offset of 22
// is the 6-byte header plus the 16-byte entry.
std::string curFile(int hotX, int hotY, const std::string& picture, uint32_t offset = 22) {
    return le16(0) + le16(2) + le16(1) + std::string("\x02\x02\0\0", 4) + le16(uint32_t(hotX)) + le16(uint32_t(hotY)) +
           le32(uint32_t(picture.size())) + le32(offset) + picture;
}

std::string chunk(const std::string& id, const std::string& data) {
    // Chunks of odd length get a pad byte. The size field does not count it.
    return id + le32(uint32_t(data.size())) + data + (data.size() % 2 ? std::string(1, '\0') : "");
}

// Two frames shown in the order 1, 0, for 6 and 30 jiffies.
std::string aniFile(uint32_t claimedFrames = 2) {
    // Nine 32-bit fields: a size of 36, the claimed frame count, 2 steps, four zeros, a rate of 10
    // jiffies and flags 1. The rate chunk below gives each step its own delay.
    std::string header = le32(36) + le32(claimedFrames) + le32(2) + le32(0) + le32(0) + le32(0) + le32(0) + le32(10) + le32(1);
    // The two frames differ only in their hot spot, which is how the test tells them apart.
    std::string frames = "fram" + chunk("icon", curFile(0, 0, cursorBitmap())) + chunk("icon", curFile(1, 1, cursorBitmap()));
    std::string body = "ACON" + chunk("anih", header) + chunk("rate", le32(6) + le32(30)) + chunk("seq ", le32(1) + le32(0)) +
                       chunk("LIST", frames);
    // The RIFF size counts everything after the size field.
    return "RIFF" + le32(uint32_t(body.size())) + body;
}

std::vector<char> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

TEST(Cursor, StaticCursorWithItsMaskAndHotSpot) {
    CursorFrames c;
    std::string why;
    // why is only filled in on failure, so it is printed when the decode unexpectedly fails.
    ASSERT_TRUE(decodeCursor(bytesOf(curFile(1, 0, cursorBitmap())), c, why)) << why;
    ASSERT_EQ(c.frames.size(), 1u);
    const CursorImage& img = c.frames[0];
    EXPECT_EQ(img.width, 2);
    EXPECT_EQ(img.height, 2);
    EXPECT_EQ(img.hotX, 1);
    EXPECT_EQ(img.hotY, 0);
    // Packs the pixel's four bytes (red, green, blue, alpha) into one number, so a colour compares
    // as 0xRRGGBBAA.
    auto rgba = [&](int x, int y) {
        const uint8_t* p = &img.rgba[size_t(y * 2 + x) * 4];
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    };
    EXPECT_EQ(rgba(0, 0), 0xFF0000FFu) << "top left: red, opaque";
    EXPECT_EQ(rgba(1, 0), 0x00FF00FFu);
    EXPECT_EQ(rgba(0, 1), 0x0000FFFFu);
    // Only the alpha byte is checked, since the colour of a transparent pixel is not fixed.
    EXPECT_EQ(rgba(1, 1) & 0xFF, 0u) << "the mask makes the bottom right transparent";
}

TEST(Cursor, AnimationInItsOrderAndRates) {
    CursorFrames c;
    std::string why;
    ASSERT_TRUE(decodeCursor(bytesOf(aniFile()), c, why)) << why;
    ASSERT_EQ(c.frames.size(), 2u);
    EXPECT_EQ(c.frames[0].hotX, 1) << "the sequence shows the second picture first";
    EXPECT_EQ(c.frames[1].hotX, 0);
    // 6 jiffies are 6 · 1000 / 60 = 100 ms and 30 are 500 ms. The delays follow the sequence's
    // order.
    EXPECT_EQ(c.delaysMs, (std::vector<int>{100, 500})) << "jiffies are sixtieths of a second";
}

TEST(Cursor, BrokenFilesAreRefusedWithAReason) {
    std::string good = curFile(0, 0, cursorBitmap());
    // reason only has to appear somewhere in why.
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "not a cursor file"},
        {"random bytes", "\x13\x37garbage, not a cursor at all", "not a cursor file"},
        {"absurd width", curFile(0, 0, cursorBitmap(60000)), "claims a size of 60000"},
        {"negative width", curFile(0, 0, cursorBitmap(-5)), "claims a size"},
        {"picture past the end", curFile(0, 0, cursorBitmap(), 0xFFFFFFF0u), "outside the file"},
        {"pixels cut short", good.substr(0, good.size() - 12), "outside the file"},
        {"directory cut short", good.substr(0, 10), "cut short"},
        {"animation claiming 5000 frames", aniFile(5000), "claims 5000 frames"},
        {"animation without frames", "RIFF" + le32(4) + "ACON", "no header"},
    };
    for (const Case& k : cases) {
        CursorFrames c;
        std::string why;
        EXPECT_FALSE(decodeCursor(bytesOf(k.bytes), c, why)) << k.what;
        EXPECT_NE(why.find(k.reason), std::string::npos) << k.what << ": " << why;
    }
}

// The same script runs twice, once ending with the cursor set and once after mousecursor off.
TEST(Cursor, MousecursorSetsAndForgetsTheWindowsCursor) {
    for (bool off : {false, true}) {
        TestGame g({{"0.txt", std::string("*define\ngame\n*start\nmousecursor \"hand.cur\"\n") +
                                  (off ? "mousecursor off\n" : "") + "end\n"},
                    {"hand.cur", curFile(1, 1, cursorBitmap())}});
        // run returns "end" when the script reaches its end command. fatalText shows the error
        // otherwise.
        ASSERT_EQ(g.run(), "end") << g.fatalText();
        if (off) {
            EXPECT_EQ(g.platform->cursor(), nullptr) << "off brings back the standard arrow";
            continue;
        }
        ASSERT_NE(g.platform->cursor(), nullptr);
        EXPECT_EQ(g.platform->cursor()->hotX, 1);
        EXPECT_EQ(g.e().gfx.cursorFile, "hand.cur");
    }
}

TEST(Cursor, MousecursorErrors) {
    using Files = std::map<std::string, std::string>;
    // A missing file and an unquoted word are fatal, each with its own message under the same
    // title.
    TestGame missing(Files{{"0.txt", "*define\ngame\n*start\nmousecursor \"none.cur\"\nend\n"}});
    missing.expectFatal("", "エラー", "カーソルファイルが見つかりません。", "missing file");
    TestGame word(Files{{"0.txt", "*define\ngame\n*start\nmousecursor arrow\nend\n"}});
    word.expectFatal("", "エラー", "mousecursorのパラメータは、offかファイル名です。", "bare word");

    // A file that fails to decode is not fatal. Its one line goes to standard error, captured
    // here.
    testing::internal::CaptureStderr();
    TestGame broken({{"0.txt", "*define\ngame\n*start\nmousecursor \"bad.cur\"\nend\n"},
                     {"bad.cur", curFile(0, 0, cursorBitmap(60000))}});
    EXPECT_EQ(broken.run(), "end") << broken.fatalText();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("bad.cur"), std::string::npos) << "one line says which file";
    EXPECT_EQ(broken.platform->cursor(), nullptr) << "a broken file leaves the standard arrow";
}

}  // namespace
