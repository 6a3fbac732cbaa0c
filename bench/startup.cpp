// Starting a 20 MB script with 10,000 labels: loading it, scanning the labels and preparing the
// decode cache (all a game does before its first statement), beside reading the same file into a
// fresh buffer (the floor any loader stands on). Two scripts: LF-only ASCII, and Shift-JIS text with
// CR LF line ends as games ship them. Then a jump to the last label, and the peak memory of a process
// that starts an 80 MB script.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "goals.h"
#include "core/sjis.h"
#include "platform/file_gate.h"
#include "platform/game_files.h"
#include "platform/headless/headless.h"
#include "platform/system_files.h"
#include "script/decode_cache.h"
#include "script/labels.h"
#include "script/source/source.h"
#include "engine/engine.h"
#include "shell/shell.h"

namespace {

enum ScriptKind { AsciiLf = 0, ShiftJisCrLf = 1 };

// A script of about `megabytes` MB with 9,998 labels, its lines of the usual length.
std::string makeScript(ScriptKind kind, size_t megabytes) {
    const char* eol = kind == AsciiLf ? "\n" : "\r\n";
    std::string body;
    if (kind == AsciiLf) {
        body = std::string("mov %1,%2+3:add %1,1 ;a comment to make lines of a usual length") + eol;
    } else {
        body = sj("「今日はいい天気ですね。散歩に行きませんか？」@") + eol + "mov %1,%2+3:add %1,1" + eol +
               sj("彼女はそう言って、窓の外を見た。\\") + eol;
    }
    std::string text = std::string("*define") + eol + "game" + eol + "*start" + eol + "end" + eol;
    size_t perLabel = megabytes * 1024 * 1024 / 10000 / body.size();
    text.reserve(megabytes * 1024 * 1024 + 1024 * 1024);
    for (int l = 0; l < 9998; ++l) {
        text += "*label" + std::to_string(l) + eol;
        for (size_t i = 0; i < perLabel; ++i) text += body;
    }
    return text;
}

struct ScriptFolder {
    std::string dir = makeTempDir();
    ScriptFolder(ScriptKind kind, size_t megabytes) { std::ofstream(dir + "/0.txt", std::ios::binary) << makeScript(kind, megabytes); }
    ~ScriptFolder() { removeTree(dir); }
};

const ScriptFolder& script(int kind) {
    static ScriptFolder ascii(AsciiLf, 20), sjis(ShiftJisCrLf, 20);
    return kind == AsciiLf ? ascii : sjis;
}

// What a game does with its script before the first statement.
void startScript(Engine& e) {
    loadScript(e.src, e.files);
    clearDecodeCache(e);
    scanLabels(e);
    prepareDecodeCache(e);
}

void BM_ReadFileFloor(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<char> data;  // fresh each time, as a loader's buffer is
        readWholeFile(script(static_cast<int>(state.range(0))).dir + "/0.txt", data);
        bytes = data.size();
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_LoadScanPrepare(benchmark::State& state) {
    HeadlessPlatform p;
    Engine e(p);
    e.files.setRoot(script(static_cast<int>(state.range(0))).dir);
    for (auto _ : state) {
        state.PauseTiming();  // every start begins with nothing in memory
        e.src = ScriptSource{};
        e.labels = LabelTable{};
        e.decoded = DecodeCache{};
        state.ResumeTiming();
        startScript(e);
        benchmark::DoNotOptimize(e.labels.entries.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * e.src.length);
    state.counters["labels"] = static_cast<double>(e.labels.entries.size());
}

void BM_JumpToLastLabel(benchmark::State& state) {
    HeadlessPlatform p;
    Engine e(p);
    e.files.setRoot(script(AsciiLf).dir);
    loadScript(e.src, e.files);
    scanLabels(e);
    for (auto _ : state) {
        jumpToLabel(e, "label9997");
        benchmark::DoNotOptimize(e.src.scriptPos);
    }
}

// The peak resident size of a fresh process (this program run again) that starts the script in dir.
constexpr const char* peakOption = "--start-script-and-print-peak=";

int startScriptAndPrintPeak(const std::string& dir) {
    {
        HeadlessPlatform p;
        Engine e(p);
        e.files.setRoot(dir);
        startScript(e);
        benchmark::DoNotOptimize(e.labels.entries.data());
    }
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 6, "VmHWM:") == 0) std::printf("%ld\n", std::atol(line.c_str() + 6));
    return 0;
}

constexpr size_t bigScriptMb = 80;

void BM_PeakMemory80MB(benchmark::State& state) {
    static ScriptFolder big(ShiftJisCrLf, bigScriptMb);
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) state.SkipWithError("no /proc/self/exe");
    double peakMb = 0;
    for (auto _ : state) {
        std::string command = std::string("'") + self + "' '" + peakOption + big.dir + "'";
        FILE* child = popen(command.c_str(), "r");
        long kb = 0;
        if (!child || std::fscanf(child, "%ld", &kb) != 1) state.SkipWithError("the measuring process failed");
        if (child) pclose(child);
        peakMb = static_cast<double>(kb) / 1024;
    }
    state.counters["peak MB"] = peakMb;
    state.counters["script MB"] = static_cast<double>(bigScriptMb);
}

}  // namespace

BENCHMARK(BM_ReadFileFloor)->Arg(AsciiLf)->Arg(ShiftJisCrLf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScanPrepare)->Arg(AsciiLf)->Arg(ShiftJisCrLf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JumpToLastLabel);
BENCHMARK(BM_PeakMemory80MB)->Iterations(1)->Unit(benchmark::kMillisecond);

namespace {

void startupGoals(const BenchRuns& runs, GoalPrinter& goals) {
    const char* names[] = {"LF-only ASCII", "CR LF Shift-JIS"};
    for (int kind : {AsciiLf, ShiftJisCrLf}) {
        std::string arg = "/" + std::to_string(kind);
        goals.atMost(std::string("20 MB ") + names[kind] + " script: load, label scan, cache preparation / fresh-buffer read",
                     spreadOf(ratios(runs.seconds("BM_LoadScanPrepare" + arg), runs.seconds("BM_ReadFileFloor" + arg))),
                     2.0, "%.2f", " x");
    }
    goals.atMost("peak memory starting an 80 MB script", spreadOf(runs.counter("BM_PeakMemory80MB/iterations:1", "peak MB")),
                 1.5 * bigScriptMb + 20, "%.0f", " MB");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], peakOption, std::strlen(peakOption)) == 0)
        return startScriptAndPrintPeak(argv[1] + std::strlen(peakOption));
    return runBenchmarksWithGoals(argc, argv, startupGoals);
}
