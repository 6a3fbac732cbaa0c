// Script loading: which files make the script, the first-line options, and error positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/game_files.h"
#include "core/sjis.h"
#include "script/source/source.h"
#include "shell/shell.h"
#include "platform/system_files.h"
#include "support/test_game.h"

namespace {

// Writes each named file into a fresh temporary folder, roots `files` there, and deletes the
// folder on destruction. `load` returns the loaded text without its trailing NUL. When the loader
// noted marks, `load` checks that they match every '*' and NUL offset below `length`, in order.
struct Folder {
    std::string dir = makeTempFolder();
    GameFiles files;
    explicit Folder(const std::map<std::string, std::string>& content) {
        for (const auto& [name, bytes] : content) writeFile(dir + "/" + name, bytes);
        files.setRoot(dir);
    }
    ~Folder() { removeTree(dir); }
    std::string load() {
        ScriptSource s;
        loadScript(s, files);
        EXPECT_EQ(s.text.back(), '\0');
        // The `*` and NUL bytes noted on the way for the label scan are all there are.
        std::vector<int32_t> marks;
        for (int32_t i = 0; i < s.length; ++i)
            if (s.byte(i) == '*' || s.byte(i) == '\0') marks.push_back(i);
        if (s.starsAndNulsNoted) {
            EXPECT_EQ(s.starsAndNuls, marks);
        }
        return std::string(s.text.data(), static_cast<size_t>(s.length));
    }
};

// Each byte is XORed with `key`; this builds the packed script files.
std::string xorBytes(const std::string& s, unsigned char key) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) ^ key);
    return out;
}

// As the cases show, text-file loading appends a line end for each file number from 0 to 99,
// present or absent. That is why expected scripts end in runs of LFs.
std::string lfs(int n) { return std::string(static_cast<size_t>(n), '\n'); }

TEST(ScriptLoading, ChoosesTheScriptFiles) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        std::string script;
    };
    const Case cases[] = {
        {"text files win over the packed file", {{"0.txt", "a"}, {"velmsrc.dat", xorBytes("b", 0xB6)}}, "a\n" + lfs(99)},
        {"1.txt alone still loads", {{"1.txt", "x"}}, "\nx\n" + lfs(98)},
        {"3.txt wins over 03.txt", {{"0.txt", ""}, {"3.txt", "three"}, {"03.txt", "zero-three"}},
         "\n\n\nthree\n" + lfs(96)},
        {"05.txt stands in for 5.txt", {{"00.txt", "z"}, {"05.txt", "five"}}, "z\n\n\n\n\nfive\n" + lfs(94)},
        {"CR LF becomes LF and 0x1A ends a file", {{"0.txt", "a\r\nb\x1A" "c"}}, "a\nb\n" + lfs(99)},
        {"the scrambled .zat wins over .dat", {{"velmsrc.zat", xorBytes("z\r\n", 0xC9)}, {"velmsrc.dat", xorBytes("d", 0xB6)}},
         "z\r\n\n"},
        {"the packed .dat", {{"velmsrc.dat", xorBytes("*define", 0xB6)}}, "*define\n"},
        {"no script at all", {}, lfs(100)},
    };
    for (const Case& c : cases) {
        Folder f(c.files);
        EXPECT_EQ(f.load(), c.script) << c.what;
    }
}

// Text-mode reading done in place, many bytes at a time, against a byte-by-byte reading of the same
// file: CR LF becomes LF, a lone CR stays, 0x1A ends the file; files long enough for whole blocks,
// read in pieces of many sizes, so that a CR LF, a lone CR or a 0x1A falls on a piece's edge.
TEST(ScriptLoading, TextModeMatchesAByteByByteReading) {
    // A fixed seed makes each round repeatable. CR and LF appear twice in the alphabet so CR LF
    // pairs are common, and '*' and NUL exercise the mark list.
    std::mt19937 rng(7);
    const char alphabet[] = {'a', 'b', '\r', '\n', '\r', '\n', ' ', '\x82', '\xA0', '*', '\0'};
    const size_t pieces[] = {0, 1, 2, 3, 63, 64, 65, 100};
    for (int round = 0; round < 800; ++round) {
        // Each size is used on every eighth round. Size 0 is set again after the loop, so later
        // tests do not inherit size 100 from the last round.
        setScriptPieceBytes(pieces[round % 8]);
        std::string file(rng() % 300, 'x');
        for (char& c : file) c = alphabet[rng() % sizeof alphabet];
        // Every fourth round, one random byte becomes 0x1A, so the file is cut there.
        if (round % 4 == 0 && !file.empty()) file[rng() % file.size()] = '\x1A';
        std::string expected;
        // With no 0x1A, `find` returns `npos` and `min` keeps the full size.
        size_t n = std::min(file.find('\x1A'), file.size());
        // A CR is dropped only when an LF follows it before the cut. A CR just before the cut
        // stays.
        for (size_t i = 0; i < n; ++i)
            if (!(file[i] == '\r' && i + 1 < n && file[i + 1] == '\n')) expected += file[i];
        // 1.txt starts with its own CR LF. The expected text is: 0.txt's text, an LF, "*b", an LF,
        // the same text, an LF, then 98 more LFs for files 2 to 99.
        Folder f({{"0.txt", file}, {"1.txt", "*b\r\n" + file}});
        ASSERT_EQ(f.load(), expected + "\n*b\n" + expected + "\n" + lfs(98)) << "round " << round;
    }
    setScriptPieceBytes(0);
}

TEST(ScriptLoading, FirstLineOptions) {
    struct Case {
        const char* line;
        int width, height, border;
    };
    // Unset width and height read as 0 and an unset border as -1. The cases show that "mode640"
    // unsets the value after it, "Mode" in capitals is not taken, and "value" with no digits gives
    // 0.
    const Case cases[] = {
        {";mode800,value1000", 800, 600, 1000},
        {";mode400", 400, 300, -1},
        {";mode320", 320, 240, -1},
        {";value500", 0, 0, 500},
        {";mode640,value500", 0, 0, -1},
        {";Mode800", 0, 0, -1},
        {";value", 0, 0, 0},
    };
    for (const Case& c : cases) {
        ScriptSource s;
        std::string t = std::string(c.line) + "\n";
        s.text.assign(t.begin(), t.end());
        s.length = static_cast<int32_t>(t.size());
        // As after `loadScript`, a NUL follows the counted bytes.
        s.text.push_back('\0');
        FirstLineOptions o = readFirstLineOptions(s, 640);
        EXPECT_EQ(o.screenWidth, c.width) << c.line;
        EXPECT_EQ(o.screenHeight, c.height) << c.line;
        EXPECT_EQ(o.globalBorder, c.border) << c.line;
    }
}

TEST(ScriptLoading, LocatesOffsetsByFileAndLine) {
    Folder f({{"0.txt", "a\nb\n"}, {"05.txt", "x\ny\nz"}, {"12.txt", "1\n2\n3"}});
    ScriptSource s;
    loadScript(s, f.files);
    std::string text(s.text.data());
    int file = 0, line = 0;
    // 'z' is the third line of 05.txt, so the file is 5 and the line is 3. `scriptFileName` then
    // returns "05.txt", the name that exists.
    locateOffset(s, static_cast<int32_t>(text.find('z')), file, line);
    EXPECT_EQ(file, 5);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(scriptFileName(f.files, file), "05.txt");
    locateOffset(s, static_cast<int32_t>(text.find('3')), file, line);
    EXPECT_EQ(file, 12);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(scriptFileName(f.files, file), "12.txt");
}

}  // namespace
