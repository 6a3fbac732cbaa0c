// What every benchmark program prints last: one line per goal,
//   goal <name>: <measured> (goal <target>) met      or      ... NOT MET
// computed from the runs just made. With --benchmark_repetitions=N each benchmark is run N times;
// a goal takes the median of the repetitions and shows their range beside it. Times are the
// process's CPU time (or the benchmark's own manual time), so that other programs on a busy machine
// count against neither side.
#pragma once
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The runs of one program, by benchmark name (the name without its repetition count).
class BenchRuns {
public:
    void add(const benchmark::BenchmarkReporter::Run& run) {
        if (run.run_type != benchmark::BenchmarkReporter::Run::RT_Iteration || run.error_occurred) return;
        benchmark::BenchmarkName name = run.run_name;
        name.repetitions.clear();
        runs_[name.str()].push_back(run);
    }
    bool has(const std::string& name) const { return runs_.count(name) != 0; }
    // Seconds per iteration (CPU time, or manual time), one value per repetition.
    std::vector<double> seconds(const std::string& name) const {
        std::vector<double> v;
        if (auto it = runs_.find(name); it != runs_.end())
            for (const auto& r : it->second) {
                bool manual = r.run_name.time_type == "manual_time";
                double total = manual ? r.real_accumulated_time : r.cpu_accumulated_time;
                v.push_back(r.iterations > 0 ? total / static_cast<double>(r.iterations) : 0);
            }
        return v;
    }
    std::vector<double> counter(const std::string& name, const std::string& counterName) const {
        std::vector<double> v;
        if (auto it = runs_.find(name); it != runs_.end())
            for (const auto& r : it->second)
                if (auto c = r.counters.find(counterName); c != r.counters.end()) v.push_back(c->second.value);
        return v;
    }

private:
    std::map<std::string, std::vector<benchmark::BenchmarkReporter::Run>> runs_;
};

// A list of measurements reduced to its median and range.
struct Spread {
    double median = 0, low = 0, high = 0;
    bool empty = true;
};

inline Spread spreadOf(std::vector<double> v) {
    Spread s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    s.low = v.front();
    s.high = v.back();
    s.empty = false;
    return s;
}

// Repetition i of `a` divided by repetition i of `b` (the two were run in the same program run).
inline std::vector<double> ratios(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> r;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (b[i] > 0) r.push_back(a[i] / b[i]);
    return r;
}

// "0.83 x (0.80-0.86)": the median, then the range when there was more than one repetition.
inline std::string describe(const Spread& s, const char* format, const char* unit) {
    char median[64], low[64], high[64], out[256];
    std::snprintf(median, sizeof median, format, s.median);
    std::snprintf(low, sizeof low, format, s.low);
    std::snprintf(high, sizeof high, format, s.high);
    if (s.low == s.high) std::snprintf(out, sizeof out, "%s%s", median, unit);
    else std::snprintf(out, sizeof out, "%s%s (range %s-%s)", median, unit, low, high);
    return out;
}

class GoalPrinter {
public:
    // At least `target`, or at most it: `measured` is the spread, `format` and `unit` how to print it.
    void atLeast(const std::string& name, const Spread& measured, double target, const char* format, const char* unit) {
        print(name, measured, target, format, unit, ">=", !measured.empty && measured.median >= target);
    }
    void below(const std::string& name, const Spread& measured, double target, const char* format, const char* unit) {
        print(name, measured, target, format, unit, "<", !measured.empty && measured.median < target);
    }
    void atMost(const std::string& name, const Spread& measured, double target, const char* format, const char* unit) {
        print(name, measured, target, format, unit, "<=", !measured.empty && measured.median <= target);
    }

private:
    void print(const std::string& name, const Spread& measured, double target, const char* format, const char* unit,
               const char* relation, bool met) {
        char goal[64];
        std::snprintf(goal, sizeof goal, format, target);
        std::string value = measured.empty ? "not measured" : describe(measured, format, unit);
        std::printf("goal %s: %s (goal %s %s%s) %s\n", name.c_str(), value.c_str(), relation, goal, unit,
                    met ? "met" : "NOT MET");
    }
};

// The console report (coloured on a terminal only), keeping every run for the goals.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    CollectingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    BenchRuns runs;
    void ReportRuns(const std::vector<Run>& report) override {
        for (const Run& r : report) runs.add(r);
        ConsoleReporter::ReportRuns(report);
    }
};

// Runs the benchmarks the command line selects, then prints the goal lines.
inline int runBenchmarksWithGoals(int argc, char** argv, const std::function<void(const BenchRuns&, GoalPrinter&)>& goals) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::fflush(stdout);
    GoalPrinter printer;
    goals(reporter.runs, printer);
    std::fflush(stdout);
    return 0;
}
