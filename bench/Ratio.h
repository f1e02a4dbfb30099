#pragma once

// A console reporter that also remembers each benchmark's time, so a program can print how
// its measured operation compares with a floor measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
                for (const auto& [key, counter] : run.counters)
                    counters_[run.run_name.function_name + "/" + key] = counter.value;
            }
        ConsoleReporter::ReportRuns(runs);
    }

    double time(const std::string& name) const {
        auto it = times_.find(name);
        return it == times_.end() ? 0 : it->second;
    }

    double counter(const std::string& name, const std::string& key) const {
        auto it = counters_.find(name + "/" + key);
        return it == counters_.end() ? 0 : it->second;
    }

    // "ratio NAME / FLOOR = R (target at most T)"; a target of 0 states none. Returns R.
    double printRatio(const std::string& name, const std::string& floor, double target = 0) const {
        return print(name, floor, "", time(name), time(floor), target);
    }

    // The same for a counter of the two runs, such as their peak memory.
    double printCounterRatio(const std::string& name, const std::string& floor,
                             const std::string& key, double target = 0) const {
        return print(name, floor, " " + key, counter(name, key), counter(floor, key), target);
    }

private:
    static double print(const std::string& name, const std::string& floor, const std::string& what,
                        double measured, double base, double target) {
        if (measured <= 0 || base <= 0)
            return 0; // one of the two was not run (a filter left it out)
        double ratio = measured / base;
        if (target > 0)
            std::printf("ratio%s %s / %s = %.2f (target at most %.2f)%s\n", what.c_str(),
                        name.c_str(), floor.c_str(), ratio, target,
                        ratio <= target ? "" : "  MISSED");
        else
            std::printf("ratio%s %s / %s = %.2f\n", what.c_str(), name.c_str(), floor.c_str(),
                        ratio);
        return ratio;
    }

    std::map<std::string, double> times_;
    std::map<std::string, double> counters_;
};

// Runs every registered benchmark with the reporter; the caller prints its ratios after.
inline int runAll(int argc, char** argv, RatioReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
