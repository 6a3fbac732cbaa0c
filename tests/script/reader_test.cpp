// Argument readers and the fatal error report.
#include <gtest/gtest.h>

#include "core/sjis.h"
#include "script/reader.h"
#include "support/test_game.h"

namespace {

// An engine whose script buffer is `text`, positioned at its start.
struct Buffer {
    // The engine comes from this minimal game, and the constructor then overwrites its script
    // source; the reports still name the buffer "0.txt", as the first-line report test expects.
    TestGame g{{{"0.txt", "*define\ngame\n*start\nend\n"}}};
    explicit Buffer(const std::string& text) {
        ScriptSource& s = g.e().src;
        // The bytes are copied, then a NUL is added past `length`. The readers stop on that NUL,
        // so `peek` at the end returns '\0'.
        s.text.assign(text.begin(), text.end());
        s.length = static_cast<int32_t>(text.size());
        s.text.push_back('\0');
        s.fromTextFiles = true;
        // Setting every file end to the buffer's length makes the whole buffer one file, so any
        // offset is located in file 0.
        std::fill(std::begin(s.fileEnds), std::end(s.fileEnds), s.length);
        s.scriptPos = 0;
    }
    Engine& e() { return g.e(); }
};

// Runs `f`. If it throws `ScriptError`, this returns the caption and the text, both converted from
// Shift JIS to UTF-8 and joined by "|". It returns "" when `f` finishes normally, and any other
// exception passes through.
template <class F>
std::string fatalOf(Buffer& b, F f) {
    try {
        f(b.e());
    } catch (const ScriptError& err) {
        return sjisToUtf8(err.caption) + "|" + sjisToUtf8(err.text);
    }
    return "";
}

// "Bg" is read as "bg". The blank is skipped, so the next byte is the digit. 254 letters are
// accepted and 255 are fatal.
TEST(Readers, TokenFoldsCaseAndStopsAtTheDigitAfterABlank) {
    Buffer b("Bg 1");
    EXPECT_EQ(readToken(b.e()), "bg");
    EXPECT_EQ(peek(b.e()), '1');
    Buffer ok(std::string(254, 'a') + " ");
    EXPECT_EQ(readToken(ok.e()).size(), 254u);
    Buffer longer(std::string(255, 'a'));
    // Comparing `find` with 0 requires the caption to come first, with the message right after the
    // "|".
    EXPECT_EQ(fatalOf(longer, [](Engine& e) { readToken(e); }).find("命令エラー|長すぎるトークンです:"), 0u);
}

// Quoted pieces joined by '+' are concatenated, blanks around the '+' included, and reading stops
// before the comma. 2046 bytes are accepted and 2047 are refused.
TEST(Readers, StringArguments) {
    Buffer b("\"a+b\" + \"c\" ,x");
    EXPECT_EQ(readStringArgument(b.e()), "a+bc");
    EXPECT_EQ(peek(b.e()), ',');

    Buffer ok("\"" + std::string(2046, 'x') + "\"");
    EXPECT_EQ(readStringArgument(ok.e()).size(), 2046u);
    Buffer tooLong("\"" + std::string(2047, 'x') + "\"");
    EXPECT_NE(fatalOf(tooLong, [](Engine& e) { readStringArgument(e); }).find("文字列が長すぎます。"), std::string::npos);
    Buffer broken("\"ab\ncd\"");
    EXPECT_NE(fatalOf(broken, [](Engine& e) { readStringArgument(e); }).find("文字列中に改行が有ります。"), std::string::npos);
    Buffer missing("123");
    EXPECT_NE(fatalOf(missing, [](Engine& e) { readStringArgument(e); }).find("文字列が来るべきところに文字列がありません。"),
              std::string::npos);
}

// The file "seen.bmp" is in the log, so the first term, "yes", is chosen and "no" is still
// consumed. The label term yields its second string, "n".
TEST(Readers, LogChoicesReadBothTerms) {
    Buffer b("(\"seen.bmp\")\"yes\"\"no\",[*start]\"y\"\"n\"");
    b.e().fileLog.insert("seen.bmp");
    EXPECT_EQ(readStringArgument(b.e()), "yes");
    expectComma(b.e());
    EXPECT_EQ(readStringArgument(b.e()), "n");
    EXPECT_EQ(peek(b.e()), '\0');
}

// Hex digits are read in either case. A non-hex digit such as 'g' is fatal.
TEST(Readers, Colours) {
    Buffer upper("#75FE1B");
    Buffer lower("#75fe1b");
    EXPECT_EQ(readColourArgument(upper.e()), 0x75fe1b);
    EXPECT_EQ(readColourArgument(lower.e()), 0x75fe1b);
    Buffer bad("#75fe1g");
    EXPECT_NE(fatalOf(bad, [](Engine& e) { readColourArgument(e); }).find("カラー指定が間違っています。"), std::string::npos);
}

TEST(Readers, CommaAndNumbers) {
    Buffer b("  ,  7");
    expectComma(b.e());
    EXPECT_EQ(peek(b.e()), '7');
    Buffer none("7");
    EXPECT_EQ(fatalOf(none, [](Engine& e) { expectComma(e); }).find("構文エラー|コンマが必要なところにコンマが有りません。"), 0u);
    // `readNumber` reads from the given text at index `i`, which it takes by reference. With 19
    // digits, the report repeats the digits.
    Buffer digits("1234567890123456789");
    int32_t i = 0;
    EXPECT_NE(fatalOf(digits, [&](Engine& e) { readNumber(e, e.src.text.data(), i); }).find("数字が長すぎます。:1234567890123456789"),
              std::string::npos);
}

// Up to 18 digits, the low 32 bits of the value; the 19th digit is the error, even when the digits
// before it are all nines (whose value times ten leaves 64 bits).
TEST(Readers, NumberLengths) {
    struct Case {
        const char* digits;
        int32_t value;     // when read
        const char* shown;  // in the error, when refused
    };
    // "2147483648" wraps to the lowest `int32_t`. For 23 digits, the report shows only the first
    // 19 digits.
    const Case cases[] = {
        {"2147483648", -2147483647 - 1, nullptr},
        {"999999999999999999", -1486618625, nullptr},
        {"9999999999999999999", 0, "数字が長すぎます。:9999999999999999999"},
        {"99999999999999999999999", 0, "数字が長すぎます。:9999999999999999999"},
    };
    for (const Case& c : cases) {
        Buffer b(c.digits);
        int32_t i = 0;
        int32_t value = 0;
        // `value` is assigned only when no exception is thrown, so a refused case leaves it 0.
        std::string error = fatalOf(b, [&](Engine& e) { value = readNumber(e, e.src.text.data(), i); });
        if (c.shown) {
            EXPECT_NE(error.find(c.shown), std::string::npos) << c.digits << ": " << error;
        } else {
            EXPECT_EQ(error, "") << c.digits;
            EXPECT_EQ(value, c.value) << c.digits;
        }
    }
}

TEST(FatalReport, ShowsPlaceAndUpToTwoLinesBefore) {
    TestGame g({{"0.txt", "*define\ngame\n*start\nend\n"}, {"1.txt", "one\ntwo\nthree\nfour bad"}});
    ScriptSource& s = g.e().src;
    loadScript(s, g.e().files);
    // Building the string stops at the first NUL, so `find` gives an offset into the loaded text.
    s.scriptPos = static_cast<int32_t>(std::string(s.text.data()).find("bad"));
    std::string report;
    try {
        fatalScriptError(g.e(), "構文エラー", "だめです。");
    } catch (const ScriptError& err) {
        report = sjisToUtf8(err.text);
        EXPECT_EQ(err.file, "1.txt");
        EXPECT_EQ(err.line, 4);
    }
    EXPECT_EQ(report, "だめです。\n\n1.txt line:4\n\n|two\n|three\n>four ");
}

TEST(FatalReport, FirstLineHasNoMarkers) {
    Buffer b("oops here");
    b.e().src.scriptPos = 5;
    std::string report = fatalOf(b, [](Engine& e) { fatalScriptError(e, "エラー", "x"); });
    EXPECT_EQ(report, "エラー|x\n\n0.txt line:1\noops ");
}

}  // namespace
