// Saving and loading a game with 1000 sprites and 4096 variables set: taking the save point and
// writing a slot (written aside, flushed and renamed), and loading it back with the screen rebuilt
// (every sprite's picture loaded again, the whole screen composed), beside the floor: writing and
// reading the same number of bytes with plain write and read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "goals.h"
#include "persist/persist.h"
#include "platform/headless/headless.h"
#include "platform/system_files.h"
#include "shell/shell.h"

namespace {

// A 16 x 16 24-bit BMP.
std::string smallBmp() {
    const int w = 16, h = 16, stride = w * 3;
    std::string f(54 + stride * h, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<char>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, static_cast<uint32_t>(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    f[26] = 1;
    f[28] = 24;
    for (size_t i = 54; i < f.size(); ++i) f[i] = static_cast<char>(i * 7);
    return f;
}

// Tmpfs when there is one, so that the disk's flush does not stand in for the engine's own work.
std::string benchFolder() {
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm/velmora-bench-saves" : "/tmp/velmora-bench-saves";
    removeTree(base);
    mkdir(base.c_str(), 0755);
    return base;
}

struct SavedGame {
    std::string dir = benchFolder();
    HeadlessPlatform platform;
    Engine e{platform};
    SavedGame() {
        std::ofstream(dir + "/pic.bmp", std::ios::binary) << smallBmp();
        std::ofstream(dir + "/0.txt", std::ios::binary)
            << "*define\ngame\n*start\n"
               "for %4095=0 to 999:lsp %4095,\"pic.bmp\",%4095/2,%4095/3:next\n"
               "for %4095=0 to 4094:mov %%4095,%4095+1:mov $%4095,\"some text\":next\n"
               "click\n";
        initEngine(e);
        e.options.gameDir = e.options.saveDir = dir;
        e.files.setRoot(dir);
        e.saveFiles.setRoot(dir);
        e.tempDir = makeTempDir();
        std::string error;
        platform.loadInput("", error);
        try {
            runGame(e);
        } catch (const RunEnd&) {
            // The game waits for its first click: every sprite and variable is set.
        }
        takeSavePoint(e);
        saveGame(e, 1);
    }
    ~SavedGame() {
        shutdownEngine(e);
        removeTree(dir);
    }
};

SavedGame& game() {
    static SavedGame g;
    return g;
}

void BM_SavePointAndSave(benchmark::State& state) {
    SavedGame& g = game();
    for (auto _ : state) {
        takeSavePoint(g.e);
        saveGame(g.e, 1);
    }
    state.counters["bytes"] = static_cast<double>(g.e.saves.snapshot.bytes().size());
}

void BM_LoadAndRebuild(benchmark::State& state) {
    SavedGame& g = game();
    for (auto _ : state) loadGame(g.e, 1);
}

// The floor: the same bytes written to a file with one write, and read back with one read.
void BM_WriteFloor(benchmark::State& state) {
    SavedGame& g = game();
    std::span<const uint8_t> bytes = g.e.saves.snapshot.bytes();
    std::string path = g.dir + "/floor.dat";
    for (auto _ : state) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(write(fd, bytes.data(), bytes.size()));
        close(fd);
    }
}

// Not a floor of the goal, but what it is made of: the same bytes written as the engine must write a
// save (aside, flushed, renamed over the old file, the folder flushed), to tell the serializer's share from the file's.
void BM_DurableWrite(benchmark::State& state) {
    SavedGame& g = game();
    std::span<const uint8_t> bytes = g.e.saves.snapshot.bytes();
    std::string path = g.dir + "/durable.dat", aside = path + ".new";
    for (auto _ : state) {
        int fd = open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(write(fd, bytes.data(), bytes.size()));
        fsync(fd);
        close(fd);
        rename(aside.c_str(), path.c_str());
        int dir = open(g.dir.c_str(), O_RDONLY | O_DIRECTORY);
        fsync(dir);
        close(dir);
    }
}

void BM_ReadFloor(benchmark::State& state) {
    SavedGame& g = game();
    std::string path = g.dir + "/floor.dat";
    std::vector<uint8_t> buffer(g.e.saves.snapshot.bytes().size());
    for (auto _ : state) {
        int fd = open(path.c_str(), O_RDONLY);
        benchmark::DoNotOptimize(read(fd, buffer.data(), buffer.size()));
        close(fd);
    }
}

}  // namespace

BENCHMARK(BM_WriteFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DurableWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SavePointAndSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadAndRebuild)->Unit(benchmark::kMicrosecond);

namespace {

void saveGoals(const BenchRuns& runs, GoalPrinter& goals) {
    auto ms = [](std::vector<double> v) {
        for (double& t : v) t *= 1e3;
        return spreadOf(v);
    };
    std::vector<double> save = runs.seconds("BM_SavePointAndSave");
    goals.atMost("save point and save beside plain write", spreadOf(ratios(save, runs.seconds("BM_WriteFloor"))), 3.0,
                 "%.2f", " x");
    goals.below("save point and save", ms(save), 1.0, "%.3f", " ms");
    goals.below("load and screen rebuild", ms(runs.seconds("BM_LoadAndRebuild")), 10.0, "%.3f", " ms");
}

}  // namespace

int main(int argc, char** argv) { return runBenchmarksWithGoals(argc, argv, saveGoals); }
