#pragma once
// Console output as usual, plus every repetition's time of "NAME/ARG" runs kept by name and
// argument, so a program can print subject / floor ratios of the same run at the end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            std::string name = run.benchmark_name();
            std::size_t slash = name.find('/');
            if (slash == std::string::npos) continue;
            times[name.substr(0, slash)][std::atoi(name.c_str() + slash + 1)].push_back(run.GetAdjustedRealTime());
        }
    }
    std::map<std::string, std::map<int, std::vector<double>>> times; // benchmark -> argument -> repetitions
};

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace bench
