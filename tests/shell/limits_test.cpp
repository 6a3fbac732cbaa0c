// What a game can make the engine hold: resources and archive entries, the script, string variables,
// arrays, and the memory budget over them all. Each game is played by the real binary; the run ends
// with the limit's fatal error, and the engine's peak resident size, as the system counted it, stays
// under the budget. The archives and files that claim gigabytes are sparse: they take no disk.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "archive/archive_fixtures.h"
#include "archive/format/entry.h"
#include "core/sjis.h"
#include "platform/system_files.h"
#include "support/test_game.h"

namespace {

struct Outcome {
    int status = -1;
    std::string err;       // standard error (UTF-8)
    nlohmann::json dump;
    long peakMb = 0;       // the engine's peak resident size
};

// Plays `game` headless with the options. The engine runs with its address space capped (3 GB unless
// said), so that an engine which lost a bound fails here with an allocation error instead of taking
// the machine. Without `dumped` no state dump is asked for: a dump holds copies of every string
// variable, made after the game ended.
Outcome play(const std::string& game, const std::vector<std::string>& options = {}, size_t capMb = 3072,
             bool dumped = true) {
    std::string work = makeTempFolder();
    std::string dump = work + "/dump.json", err = work + "/err.txt";
    std::vector<std::string> args = {VELMORA_BINARY, "--headless"};
    if (dumped) args.insert(args.end(), {"--dump", dump});
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(game);
    pid_t pid = fork();
    if (pid == 0) {
        rlimit cap{capMb << 20, capMb << 20};
        setrlimit(RLIMIT_AS, &cap);
        int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Outcome r;
    int raw = 0;
    rusage use{};
    if (wait4(pid, &raw, 0, &use) != pid) return r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = readFile(err);
    r.dump = nlohmann::json::parse(readFile(dump), nullptr, false);
    r.peakMb = use.ru_maxrss / 1024;
    removeTree(work);
    return r;
}

// A file that holds `head` and then nothing (a hole) up to `size` bytes.
void writeSparse(const std::string& path, const std::string& head, uint64_t size) {
    writeFile(path, head);
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
}

// An archive of one entry whose data, `length` bytes of it, lies in a hole after the table.
void writeSparseArchive(const std::string& path, const FixtureEntry& entry, uint64_t length) {
    std::string table = makeArchive({entry});
    writeSparse(path, table + entry.data, table.size() + length);
}

std::string game(const std::string& script) {
    std::string dir = makeTempFolder();
    writeFile(dir + "/0.txt", utf8ToSjis(script));
    return dir;
}

// The run ended with the fatal error whose text holds `message`, on standard error and in the dump
// when there is one, and the engine stayed under `budgetMb`.
void expectFatal(const Outcome& r, const std::string& message, long budgetMb, const std::string& what) {
    EXPECT_EQ(r.status, 1) << what << ": " << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << what << ": " << r.err;
    if (!r.dump.is_discarded()) {
        ASSERT_TRUE(r.dump.is_object() && r.dump.contains("fatal")) << what << ": " << r.err;
        EXPECT_NE(r.dump["fatal"]["text"].get<std::string>().find(message), std::string::npos)
            << what << ": " << r.dump["fatal"]["text"];
    }
    EXPECT_LT(r.peakMb, budgetMb) << what;
}

const uint32_t claimsFourGb = 0xFFFFFFFF;

TEST(Limits, ResourcesLargerThanAGigabyteAreRefusedBeforeAllocation) {
    const std::string readIt = "game\n*start\nreadfile $1,\"big.dat\"\nend\n";
    // 65535 x 65535 pixels: rows of 196608 bytes, and the BMP file's headers.
    const std::string spbSize = std::to_string(uint64_t{196608} * 65535 + 54);
    struct Case {
        std::string what;
        std::string define;  // the definition section's commands before `game`
        std::function<void(const std::string& dir)> make;
        std::string message;
    };
    const Case cases[] = {
        {"a stored entry", "kpa\n",
         [&](const std::string& dir) {
             writeSparseArchive(dir + "/arc.kpa", {"big.dat", "", kStored, claimsFourGb}, claimsFourGb);
         },
         "big.datが大きすぎます（4294967295バイト、最大1024MB）。"},
        {"an LZSS entry", "kpa\n",
         [&](const std::string& dir) {
             writeSparseArchive(dir + "/arc.kpa", {"big.dat", "", kLzss, claimsFourGb, claimsFourGb}, claimsFourGb);
         },
         "big.datが大きすぎます（4294967295バイト、最大1024MB）。"},
        {"an LZSS entry packed small", "kpa\n",
         [&](const std::string& dir) {
             writeFile(dir + "/arc.kpa", makeArchive({{"big.dat", bits("0 00000000 1111"), kLzss, claimsFourGb}}));
         },
         "big.datが大きすぎます（4294967295バイト、最大1024MB）。"},
        {"an spb picture of 65535 x 65535", "kpa\n",
         [&](const std::string& dir) {
             std::string size = bits("1111111111111111 1111111111111111");
             writeSparseArchive(dir + "/arc.kpa", {"big.dat", size, kSpb, 0, claimsFourGb}, claimsFourGb);
         },
         "big.datが大きすぎます（" + spbSize + "バイト、最大1024MB）。"},
        {"the built-in arc reader", "arc \"p.dat|velmunarc.dll\"\n",
         [&](const std::string& dir) {
             std::string table = makePluginArchive({{"big.dat", "", kStored, claimsFourGb}});
             writeSparse(dir + "/p.dat", table, table.size() + claimsFourGb);
         },
         "big.datが大きすぎます（4294967295バイト、最大1024MB）。"},
        {"a loose file", "",
         [&](const std::string& dir) { writeSparse(dir + "/big.dat", "", (uint64_t{1} << 30) + 1); },
         "big.datが大きすぎます（1073741825バイト、最大1024MB）。"},
    };
    for (const Case& c : cases) {
        std::string dir = game("*define\n" + c.define + readIt);
        c.make(dir);
        expectFatal(play(dir, {"--max-memory", "256"}), c.message, 256, c.what);
        removeTree(dir);
    }
}

TEST(Limits, ScriptsLargerThan512MbAreAFatalError) {
    const uint64_t size = (uint64_t{512} << 20) + 1;
    for (const char* file : {"0.txt", "velmsrc.dat"}) {
        std::string dir = makeTempFolder();
        writeSparse(dir + "/" + file, "*define\ngame\n*start\nend\n", size);
        expectFatal(play(dir, {"--max-memory", "256"}), "スクリプトが大きすぎます（536870913バイト、最大512MB）。", 256,
                    file);
        removeTree(dir);
    }
}

TEST(Limits, StringVariablesStopAt64Mb) {
    // Appending a variable to itself, directly and through a second one, grows it by the 2047 bytes an
    // argument holds per statement: the run reaches the limit after some 33000 statements.
    const char* growers[] = {
        "mov $1,\"abcdefgh\"\n*grow\nadd $1,$1\ngoto *grow\n",
        "mov $1,\"abcdefgh\"\nmov $2,$1\n*grow\nadd $1,$2\nmov $2,$1\ngoto *grow\n",
    };
    for (const char* grower : growers) {
        std::string dir = game(std::string("*define\ngame\n*start\n") + grower);
        expectFatal(play(dir, {}, 3072, false), "文字列変数が長すぎます（最大64MB）。", 2048, grower);
        removeTree(dir);
    }
    // A file read whole into a variable is refused before the text is copied out of it.
    std::string dir = game("*define\ngame\n*start\nreadfile $1,\"long.txt\"\nend\n");
    writeFile(dir + "/long.txt", std::string((64u << 20) + 1, 'a'));
    expectFatal(play(dir, {"--max-memory", "112"}, 3072, false), "文字列変数が長すぎます（最大64MB）。", 112, "readfile");
    removeTree(dir);
}

TEST(Limits, ArraysStopAt256MElementsInAll) {
    const std::string dims = "*define\nmov %0,0\n*more\ndim ?%0[16777215]\ninc %0\nif %0<4096 goto *more\ngame\n*start\nend\n";
    std::string dir = game(dims);
    expectFatal(play(dir), "配列の要素数が多すぎます（全配列の合計の上限は268435456です）。", 2048, "16 arrays");
    // One array is still limited to 16M elements.
    std::string one = game("*define\ndim ?0[16777216]\ngame\n*start\nend\n");
    expectFatal(play(one), "配列が大きすぎます（要素数の上限は16777216です）。", 2048, "one array");
    removeTree(dir);
    removeTree(one);
}

TEST(Limits, TheMemoryBudgetHoldsOverEverythingTheGameAsksFor) {
    const std::string budget = "メモリの使用量が上限を超えます（最大";
    // 64M pixels: 192 MB of BMP pixels, read into memory, then a picture as large.
    std::string picture = "BM" + std::string(52, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) picture[at + i] = static_cast<char>(v >> (8 * i));
    };
    put32(10, 54);
    put32(14, 40);
    put32(18, 8192);
    put32(22, 8192);
    picture[26] = 1;
    picture[28] = 24;
    // 16384 x 16384 pixels, 805 MB as a picture, from a stream of 80 MB of zeros (which decode).
    const uint32_t spbStream = 80u << 20;
    std::string spb = makeArchive({{"pic.bmp", "", kSpb, 0, spbStream}}) + bits("0100000000000000 0100000000000000");
    struct Case {
        std::string what;
        std::string script;
        std::string budgetMb;
        std::string file;  // a large sparse file: its name, its head and its size below
        std::string head;
        uint64_t size = 0;
        bool dumped = true;
    };
    const Case cases[] = {
        {"4096 arrays of 16M elements", "*define\nmov %0,0\n*more\ndim ?%0[16777215]\ninc %0\nif %0<4096 goto *more\ngame\n*start\nend\n",
         "512"},
        {"many long strings",
         "*define\ngame\n*start\nfor %0=10 to 4095\nmov $%0,\"abcdefgh\"\nfor %1=1 to 30000\nadd $%0,$%0\nnext\nnext\nend\n",
         "256", "", "", 0, false},
        {"a loose file", "*define\ngame\n*start\nreadfile $1,\"big.dat\"\nend\n", "64", "big.dat", "", 100u << 20},
        {"an spb picture", "*define\nkpa\ngame\n*start\nreadfile $1,\"pic.bmp\"\nend\n", "256", "arc.kpa", spb,
         spb.size() - 4 + spbStream},
        {"CSV records kept until csvclose",
         "*define\ngame\n*start\nmov $1,\"abcdefgh\"\nfor %1=1 to 8\nadd $1,$1\nnext\ncsvopen \"out.csv\",\"w\"\n"
         "*more\ncsvwrite $1,$1,$1,$1\ngoto *more\n",
         "64"},
        {"a picture", "*define\ngame\n*start\nbg \"big.bmp\",1\nend\n", "300", "big.bmp", picture,
         54 + uint64_t{8192} * 8192 * 3},
    };
    for (const Case& c : cases) {
        std::string dir = game(c.script);
        if (!c.file.empty()) writeSparse(dir + "/" + c.file, c.head, c.size);
        expectFatal(play(dir, {"--max-memory", c.budgetMb}, 3072, c.dumped), budget + c.budgetMb + "MB）。", std::stol(c.budgetMb),
                    c.what);
        removeTree(dir);
    }
}

TEST(Limits, RunningOutOfMemoryIsAFatalErrorNotAnAbort) {
    // With the budget out of the way, the address space the test gives the engine runs out first.
    std::string dir = game("*define\nmov %0,0\n*more\ndim ?%0[16777215]\ninc %0\nif %0<4096 goto *more\ngame\n*start\nend\n");
    expectFatal(play(dir, {"--max-memory", "100000"}, 512), "メモリが足りません。", 512, "allocation failure");
    removeTree(dir);
}

}  // namespace
