// velmora-arc as authors use it: pack a folder, list it, extract every file back byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <random>

#include "archive/archive_fixtures.h"
#include "archive/format/entry.h"
#include "platform/game_files.h"
#include "platform/system_files.h"
#include "support/test_game.h"

namespace {

// The tool's exit status, and its standard output and error merged into one string.
struct ToolRun {
    int status;
    std::string out;
};

ToolRun tool(const std::string& args) {
    // Redirecting standard error into the pipe lets the tests find error messages in out.
    std::string cmd = std::string(VELMORA_ARC_TOOL) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int st = pclose(p);
    // Gives -1 when the tool did not exit normally, for example when a signal killed it.
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

std::string contents(const std::string& path) {
    std::vector<char> d;
    return readWholeFile(path, d) ? std::string(d.begin(), d.end()) : "<none>";
}

// A bitmap-like file: a header, gradients, flat areas and some noise.
std::string pictureBytes() {
    // A fixed seed makes the picture the same on every run.
    std::mt19937 rng(3);
    // 2 + 52 bytes fill a 54-byte header area.
    std::string b = "BM" + std::string(52, '\0');
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            // Rows 0 to 39 hold a gradient along x, rows 40 to 79 a flat 200, and rows 80 to 119
            // noise. At three bytes per pixel that is 160 * 120 * 3 = 57600 bytes after the
            // header.
            int v = y < 40 ? x : y < 80 ? 200 : static_cast<int>(rng() % 256);
            b += static_cast<char>(v);
            b += static_cast<char>(v / 2);
            b += static_cast<char>(255 - v);
        }
    return b;
}

TEST(ArcTool, PackListExtractRoundTrip) {
    std::string dir = makeTempFolder();
    std::string noise;
    // 5000 random bytes from another fixed seed; the list output below expects them stored with
    // both lengths 5000.
    std::mt19937 rng(5);
    for (int i = 0; i < 5000; ++i) noise += static_cast<char>(rng());
    const std::pair<std::string, std::string> files[] = {
        {"BG/Sky.bmp", pictureBytes()}, {"se/hit.wav", noise}, {"readme.txt", "hello\n"}, {"empty.dat", ""}};
    for (const auto& [name, bytes] : files) writeFile(dir + "/in/" + name, bytes);

    // Both rounds write the same archive path, so the second round replaces the first archive.
    for (int prefix : {0, 2}) {
        std::string opt = " --prefix " + std::to_string(prefix) + " ";
        std::string arc = dir + "/arc.kpa";
        ASSERT_EQ(tool("pack" + opt + arc + " " + dir + "/in").status, 0);
        ToolRun list = tool("list" + opt + arc);
        ASSERT_EQ(list.status, 0) << list.out;
        // Listed names are lower case with backslashes. The columns are name, compression and two
        // lengths, with tabs between them.
        EXPECT_NE(list.out.find("bg\\sky.bmp\tlzss\t"), std::string::npos) << list.out;
        EXPECT_NE(list.out.find("se\\hit.wav\tstored\t5000\t5000\n"), std::string::npos) << list.out;
        EXPECT_NE(list.out.find("empty.dat\tstored\t0\t0\n"), std::string::npos) << list.out;
        for (const auto& [name, bytes] : files) {
            // Each file is asked for by its original, mixed-case name and written to the same
            // output path, which is replaced each time.
            ToolRun r = tool("extract" + opt + arc + " " + name + " " + dir + "/out");
            ASSERT_EQ(r.status, 0) << name << ": " << r.out;
            EXPECT_TRUE(contents(dir + "/out") == bytes) << name;
        }
    }
    std::vector<char> picture, archive;
    readWholeFile(dir + "/in/BG/Sky.bmp", picture);
    readWholeFile(dir + "/arc.kpa", archive);
    // The archive from the last round holds all four files, 5000 stored bytes of noise among them,
    // and must still be smaller than the picture's 57654 bytes.
    EXPECT_LT(archive.size(), picture.size()) << "the bitmap is compressed with real back-references";
    removeTree(dir);
}

TEST(ArcTool, ClearErrorsAndHelp) {
    struct Case {
        const char* args;
        int status;
        const char* message;
    } cases[] = {
        {"--help", 0, "Usage: velmora-arc"},
        {"", 2, "no command given"},
        {"list", 2, "wrong number of arguments for list"},
        {"frobnicate x", 2, "unknown command frobnicate"},
        {"list --prefix 7 x.kpa", 2, "--prefix needs a number from 0 to 3"},
        {"list /nonexistent/arc.kpa", 1, "cannot open /nonexistent/arc.kpa"},
        {"pack /nonexistent/arc.kpa /nonexistent/in", 1, "cannot read the folder /nonexistent/in"},
    };
    for (const Case& c : cases) {
        ToolRun r = tool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << ": " << r.out;
    }
    std::string dir = makeTempFolder();
    writeFile(dir + "/in/a.txt", "a");
    ASSERT_EQ(tool("pack " + dir + "/arc.kpa " + dir + "/in").status, 0);
    ToolRun missing = tool("extract " + dir + "/arc.kpa b.txt " + dir + "/out");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("b.txt: no such entry"), std::string::npos) << missing.out;
    // The entry stores "short" but claims 4294967295 bytes.
    writeFile(dir + "/big.kpa", makeArchive({{"big.txt", "short", kStored, 0xFFFFFFFF}}));
    ToolRun big = tool("extract " + dir + "/big.kpa big.txt " + dir + "/out");
    EXPECT_EQ(big.status, 1);
    EXPECT_NE(big.out.find("big.txt: the entry claims 4294967295 bytes, more than the 1024 MB a resource may have"),
              std::string::npos)
        << big.out;
    removeTree(dir);
}

}  // namespace
