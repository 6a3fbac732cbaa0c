// The interpreter's speed next to Lua 5.4 on the same loop: `for` 1 to 1,000,000 with an `add`, an
// `if` with two tests and a `gosub`/`return` in the body. Both report statements per second (five
// per pass: add, if, gosub, return, next), and the two in turns give the ratio.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "goals.h"
#include "platform/headless/headless.h"
#include "engine/engine.h"
#include "platform/system_files.h"
#include "shell/shell.h"

namespace {

constexpr int passes = 1000000;
constexpr double statementsPerPass = 5;

const char* script =
    "*define\n"
    "game\n"
    "*start\n"
    "for %0=1 to 1000000\n"
    "add %1,1\n"
    "if %0>0 & %1>0 gosub *sub\n"
    "next\n"
    "end\n"
    "*sub\n"
    "return\n";

const char* luaSource =
    "count = 0\n"
    "local function sub() end\n"
    "function run()\n"
    "  for i = 1, 1000000 do\n"
    "    count = count + 1\n"
    "    if i > 0 and count > 0 then sub() end\n"
    "  end\n"
    "end\n";

// Thread CPU time: other programs on a busy machine do not count against either side.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct ScriptGame {
    std::string dir = makeTempDir();
    ScriptGame() { std::ofstream(dir + "/0.txt") << script; }
    ~ScriptGame() { removeTree(dir); }

    // One whole run of the game; returns the CPU seconds of the loop, or -1 when it went wrong.
    double run() const {
        HeadlessPlatform platform;
        Engine e(platform);
        initEngine(e);
        e.options.gameDir = e.options.saveDir = dir;
        e.files.setRoot(dir);
        double start = cpuSeconds();
        runGame(e);
        double spent = cpuSeconds() - start;
        return e.vars.num[1] == passes ? spent : -1;
    }
};

struct LuaLoop {
    lua_State* L = luaL_newstate();
    bool loaded = false;
    LuaLoop() {
        luaL_openlibs(L);
        loaded = luaL_dostring(L, luaSource) == LUA_OK;
    }
    ~LuaLoop() { lua_close(L); }
    double run() const {
        double start = cpuSeconds();
        lua_getglobal(L, "run");
        bool ok = lua_pcall(L, 0, 0, 0) == LUA_OK;
        double spent = cpuSeconds() - start;
        return ok && loaded ? spent : -1;
    }
};

template <class Loop>
void statementsPerSecond(benchmark::State& state) {
    Loop loop;
    for (auto _ : state) {
        double spent = loop.run();
        if (spent < 0) {
            state.SkipWithError("the loop did not run");
            break;
        }
        state.SetIterationTime(spent);
    }
    state.counters["statements/s"] = benchmark::Counter(passes * statementsPerPass * static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}

// Script and Lua runs taken in turns, so both see the same machine; the median of the ratios.
void ScriptToLuaRatio(benchmark::State& state) {
    ScriptGame game;
    LuaLoop lua;
    std::vector<double> ratios;
    for (auto _ : state) {
        double scriptTime = game.run(), luaTime = lua.run();
        if (scriptTime < 0 || luaTime < 0) {
            state.SkipWithError("a loop did not run");
            break;
        }
        ratios.push_back(luaTime / scriptTime);
        state.SetIterationTime(scriptTime + luaTime);
    }
    if (ratios.empty()) return;
    std::sort(ratios.begin(), ratios.end());
    double median = ratios[ratios.size() / 2];
    state.counters["script/Lua"] = median;
    std::printf("the script runs at %.2f of Lua's speed (median of %zu alternating runs)\n", median, ratios.size());
}

BENCHMARK_TEMPLATE(statementsPerSecond, ScriptGame)->Name("Script")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(statementsPerSecond, LuaLoop)->Name("Lua")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptToLuaRatio)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

void interpreterGoals(const BenchRuns& runs, GoalPrinter& goals) {
    goals.atLeast("script loop speed / Lua 5.4", spreadOf(runs.counter("ScriptToLuaRatio/iterations:15/manual_time", "script/Lua")),
                  0.5, "%.2f", " x");
}

}  // namespace

int main(int argc, char** argv) { return runBenchmarksWithGoals(argc, argv, interpreterGoals); }
