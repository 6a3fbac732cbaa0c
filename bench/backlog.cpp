// The backlog: committing a page with 16 and with 1000 pages kept, the viewer opened on the newest
// of 1000 pages at 800 x 600 (drawn, then closed by Escape), and skip mode through 100,000 text
// lines beside the same lines cleared by `textclear` with no wait at all (the text drawing floor).
#include <benchmark/benchmark.h>

#include <time.h>

#include <fstream>
#include <memory>
#include <string>

#include "core/sjis.h"
#include "engine/engine.h"
#include "goals.h"
#include "platform/headless/headless.h"
#include "platform/system_files.h"
#include "shell/shell.h"
#include "text/text.h"

namespace {

// A full line of the default window, 23 characters.
const std::string line = sj("吾輩は猫である。名前はまだ無い。どこで生れたかとん");

struct BacklogEngine {
    HeadlessPlatform platform;
    // The engine sits behind a pointer but is still built after the platform it is made from,
    // since members are built in declaration order.
    std::unique_ptr<Engine> e = std::make_unique<Engine>(platform);
    explicit BacklogEngine(int width = 640, int height = 480) {
        e->screen.screenWidth = width;
        e->screen.screenHeight = height;
        e->screen.displaySurface.create(width, height);
        initTextTables(*e);
        // The window is marked shown and composed before any benchmark commits a page or opens the
        // viewer.
        e->text.window.shown = e->text.window.composed = true;
    }
};

void BM_Commit(benchmark::State& state) {
    BacklogEngine b;
    Engine& e = *b.e;
    // range(0) is 16 or 1000, set by the registration below. The page is four full 23-character
    // lines.
    e.text.maxPages = static_cast<int32_t>(state.range(0));
    std::string page;
    for (int i = 0; i < 4; ++i) page += line + "\n";
    // 10,000 commits a pass; the time per commit is reported.
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            // The page is refilled before every commit, so each of the 10,000 commits sees the
            // same four lines, whatever commitPage leaves behind.
            e.text.page = page;
            commitPage(e);
        }
        benchmark::DoNotOptimize(e.text.backlog.back().data());
    }
    // Items count commits, so the reported time is per commit. The goal does the same by dividing
    // by 10,000: 0.01 s per pass gives 1.000 us.
    state.SetItemsProcessed(state.iterations() * 10000);
}

void BM_ViewerNewestOf1000(benchmark::State& state) {
    BacklogEngine b(800, 600);
    Engine& e = *b.e;
    TextWindow& w = e.text.window;
    // The window spans the whole 800 x 600 screen at 29 columns by 20 lines, so each committed
    // page of 20 lines fills it.
    w.right = 799;
    w.bottom = 599;
    w.columns = 29;
    w.lines = 20;
    e.text.maxPages = 1000;
    std::string page;
    for (int i = 0; i < 20; ++i) page += line + "\n";
    for (int i = 0; i < 1000; ++i) {
        e.text.page = page;
        commitPage(e);
    }
    std::string error;
    for (auto _ : state) {
        // Escape is queued again before each opening, so every pass has its own key to close the
        // viewer with.
        b.platform.loadInput("key Escape\n", error);
        bool ran = openBacklogViewer(e);
        benchmark::DoNotOptimize(ran);
    }
}

double cpuSeconds() {
    timespec t{};
    // Uses the calling thread's CPU time, so waits and other programs do not count.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// 100,000 lines of a page each: passed in skip mode, or cleared by textclear with no wait.
struct SkipGame {
    std::string dir = makeTempDir();
    explicit SkipGame(bool skip) {
        std::string s = "*define\ngame\n*start\ntextspeed 0\n";
        // Both kinds hold the same 100,000 lines. Skip mode ends each line with a backslash, while
        // the other kind follows each line with a textclear.
        for (int i = 0; i < 100000; ++i) s += skip ? line + "\\\n" : line + "\ntextclear\n";
        s += "end\n";
        std::ofstream(dir + "/0.txt", std::ios::binary) << s;
    }
    ~SkipGame() { removeTree(dir); }
    double run() const {
        HeadlessPlatform platform;
        // Each run gets a fresh engine, and the clock starts only after setup, so only runGame is
        // timed.
        Engine e(platform);
        initEngine(e);
        e.options.gameDir = e.options.saveDir = dir;
        e.files.setRoot(dir);
        e.saveFiles.setRoot(dir);
        std::string error;
        platform.loadInput("menu 40006\n", error);  // skip mode from the first wait on
        double start = cpuSeconds();
        try {
            runGame(e);
        } catch (const RunEnd&) {
            // A run that ends through RunEnd, or stops for any reason other than the script's end,
            // returns -1.
            return -1;
        }
        return e.exec.exitReason == "end" ? cpuSeconds() - start : -1;
    }
};

void skipRun(benchmark::State& state, bool skip) {
    SkipGame game(skip);
    for (auto _ : state) {
        double s = game.run();
        // A failed run stops the benchmark at once instead of reporting a time.
        if (s < 0) {
            state.SkipWithError("the game did not run to its end");
            return;
        }
        // With UseManualTime, this CPU time replaces wall time as the iteration's time.
        state.SetIterationTime(s);
    }
}

void BM_SkipMode100000Lines(benchmark::State& state) { skipRun(state, true); }
void BM_ImmediateText100000Lines(benchmark::State& state) { skipRun(state, false); }

}  // namespace

BENCHMARK(BM_Commit)->Arg(16)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerNewestOf1000)->Unit(benchmark::kMillisecond);
// Iterations(3) and UseManualTime give names ending in /iterations:3/manual_time, which
// backlogGoals looks up.
BENCHMARK(BM_ImmediateText100000Lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SkipMode100000Lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

namespace {

void backlogGoals(const BenchRuns& runs, GoalPrinter& goals) {
    auto perCommitUs = [](std::vector<double> v) {
        for (double& t : v) t = t / 10000 * 1e6;
        return spreadOf(v);
    };
    auto ms = [](std::vector<double> v) {
        for (double& t : v) t *= 1e3;
        return spreadOf(v);
    };
    goals.below("commit with 16 pages kept", perCommitUs(runs.seconds("BM_Commit/16")), 2.0, "%.3f", " us");
    goals.below("commit with 1000 pages kept", perCommitUs(runs.seconds("BM_Commit/1000")), 2.0, "%.3f", " us");
    goals.below("viewer on the newest of 1000 pages, 800 x 600", ms(runs.seconds("BM_ViewerNewestOf1000")), 16.0,
                "%.2f", " ms");
    // Compares skip-mode time with immediate-text time for each run. For example, 1.2 s against
    // 1.0 s reads 1.20 x, which is within 1.5.
    goals.atMost("skip mode through 100,000 lines / immediate text",
                 spreadOf(ratios(runs.seconds("BM_SkipMode100000Lines/iterations:3/manual_time"),
                                 runs.seconds("BM_ImmediateText100000Lines/iterations:3/manual_time"))),
                 1.5, "%.2f", " x");
}

}  // namespace

int main(int argc, char** argv) { return runBenchmarksWithGoals(argc, argv, backlogGoals); }
