#pragma once

// A console reporter that also remembers each benchmark's time, so a program can print how
// its measured operation compares with a floor measured in the same run. A benchmark with an
// argument is named with it, as "BM_Open/20".
#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
                std::string name = run.run_name.function_name;
                if (!run.run_name.args.empty())
                    name += "/" + run.run_name.args;
                times_[name] = run.GetAdjustedRealTime();
                seconds_[name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                for (const auto& [key, counter] : run.counters)
                    counters_[name + "/" + key] = counter.value;
            }
        ConsoleReporter::ReportRuns(runs);
    }

    double time(const std::string& name) const {
        auto it = times_.find(name);
        return it == times_.end() ? 0 : it->second;
    }

    double seconds(const std::string& name) const {
        auto it = seconds_.find(name);
        return it == seconds_.end() ? 0 : it->second;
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

    // "WHAT: T ms (target under TARGET ms)", the time of one run of name.
    void printTime(const std::string& name, const char* what, double targetMs) const {
        const double ms = seconds(name) * 1e3;
        if (ms > 0)
            std::printf("%s: %.3f ms (target under %.0f ms)%s\n", what, ms, targetMs,
                        ms < targetMs ? "" : "  MISSED");
    }

    // How a benchmark run at several sizes in MB ("NAME/1", "NAME/10", ...) grows: its time
    // per MB (or its time, for a cost that should not grow at all) and, where it counted one,
    // its peak memory per MB of input ("peak_per_MB"). A cost that grows faster than the
    // size shows as a rising figure.
    void printGrowth(const std::string& name, std::initializer_list<int> sizes = {1, 10, 100},
                     bool perMB = true) const {
        std::string line;
        for (int mb : sizes) {
            std::string run = name + "/" + std::to_string(mb);
            if (seconds(run) <= 0)
                continue;
            char part[128];
            double peak = counter(run, "peak_per_MB");
            std::snprintf(part, sizeof part, perMB ? "%s%d MB: %.2f ms/MB" : "%s%d MB: %.2f ms",
                          line.empty() ? "" : "; ", mb, seconds(run) * 1e3 / (perMB ? mb : 1));
            line += part;
            if (peak > 0) {
                std::snprintf(part, sizeof part, ", peak %.2f MB/MB", peak);
                line += part;
            }
        }
        if (!line.empty())
            std::printf("growth %s: %s\n", name.c_str(), line.c_str());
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
    std::map<std::string, double> seconds_;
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
