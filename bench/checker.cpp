// velmora-check on a 20 MB script with 10,000 labels, beside the engine's own start of the same
// script (loading it and scanning its labels): the checker reads every statement with the engine's
// readers, so it may take longer, but at most twice as long. The script mixes what games hold: text
// lines with Shift-JIS and CR LF, commands with numeric and string arguments, pictures, jumps; once
// with the same lines in every block, once with lines that differ from block to block.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "goals.h"
#include "core/sjis.h"
#include "debug/script_check.h"
#include "engine/engine.h"
#include "platform/headless/headless.h"
#include "platform/system_files.h"
#include "script/labels.h"
#include "script/source/source.h"
#include "shell/shell.h"

namespace {

constexpr int labelCount = 10000;

// Repeated: every label's block holds the same lines. Varied: the command lines of each block name
// its own numbers, pictures and labels, so a line repeats only within its block.
enum ScriptKind { Repeated = 0, Varied = 1 };

std::string makeScript(ScriptKind kind, size_t megabytes) {
    const std::string eol = "\r\n";
    std::string text = "*define" + eol + "numalias count,10" + eol + "game" + eol + "*start" + eol + "end" + eol;
    auto body = [&](int l) {
        std::string n = kind == Varied ? std::to_string(l) : "0";
        return sj("「今日はいい天気ですね。散歩に行きませんか？」@") + eol +
               "mov %1,%2+" + n + ":add %1,count ;a comment" + eol +
               "bg \"bg" + std::to_string(kind == Varied ? l % 50 : 0) + ".bmp\",2" + eol +
               "lsp " + std::to_string(kind == Varied ? l % 1000 : 1) + ",\":a;bg0.bmp\",10," + n + eol +
               sj("彼女はそう言って、窓の外を見た。\\") + eol +
               "if %1>" + n + " goto *label" + n + eol;
    };
    size_t perLabel = megabytes * 1024 * 1024 / labelCount / body(0).size();
    text.reserve(megabytes * 1024 * 1024 + 1024 * 1024);
    for (int l = 0; l < labelCount - 2; ++l) {
        text += "*label" + std::to_string(l) + eol;
        std::string b = body(l);
        for (size_t i = 0; i < perLabel; ++i) text += b;
    }
    return text;
}

struct GameFolder {
    std::string dir = makeTempDir();
    explicit GameFolder(ScriptKind kind) {
        std::ofstream(dir + "/0.txt", std::ios::binary) << makeScript(kind, 20);
        for (int i = 0; i < 50; ++i) std::ofstream(dir + "/bg" + std::to_string(i) + ".bmp", std::ios::binary) << "BM";
    }
    ~GameFolder() { removeTree(dir); }
};

const GameFolder& game(int64_t kind) {
    static GameFolder repeated(Repeated), varied(Varied);
    return kind == Repeated ? repeated : varied;
}

// The engine's start of the script: load and label scan.
void BM_EngineLoadAndScan(benchmark::State& state) {
    HeadlessPlatform p;
    Engine e(p);
    e.files.setRoot(game(state.range(0)).dir);
    for (auto _ : state) {
        state.PauseTiming();
        e.src = ScriptSource{};
        e.labels = LabelTable{};
        state.ResumeTiming();
        loadScript(e.src, e.files);
        scanLabels(e);
        benchmark::DoNotOptimize(e.labels.entries.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * e.src.length);
}

void BM_CheckGame(benchmark::State& state) {
    int problems = 0, commands = 0;
    for (auto _ : state) {
        state.PauseTiming();  // a fresh engine, as the tool makes one
        auto p = std::make_unique<HeadlessPlatform>();
        auto e = std::make_unique<Engine>(*p);
        initEngine(*e);
        e->files.setRoot(game(state.range(0)).dir);
        state.ResumeTiming();
        CheckReport r = checkGame(*e);
        problems = r.problems();
        commands = r.commands;
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
    state.counters["problems"] = problems;
    state.counters["commands"] = commands;
}

}  // namespace

BENCHMARK(BM_EngineLoadAndScan)->Arg(Repeated)->Arg(Varied)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_CheckGame)->Arg(Repeated)->Arg(Varied)->Unit(benchmark::kMillisecond)->Repetitions(5);

namespace {

void checkerGoals(const BenchRuns& runs, GoalPrinter& goals) {
    const char* names[] = {"repeated", "varied"};
    for (int kind : {Repeated, Varied}) {
        std::string arg = "/" + std::to_string(kind);
        goals.atMost(std::string("velmora-check on a 20 MB script with 10,000 labels (") + names[kind] +
                         " lines) / the engine's load and label scan",
                     spreadOf(ratios(runs.seconds("BM_CheckGame" + arg), runs.seconds("BM_EngineLoadAndScan" + arg))),
                     2.0, "%.2f", " x");
    }
}

}  // namespace

int main(int argc, char** argv) { return runBenchmarksWithGoals(argc, argv, checkerGoals); }
