// Reading a list whose elements all have the wrong type against its floor: the same list with
// the right type. Every wrong element is noted, but the field costs one log line, so the two
// should stay within a small factor of each other at every length. Prints the ratio per length.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/RatioReporter.h"
#include "engine/core/Log.h"
#include "engine/storage/JsonRecord.h"

namespace {

struct Rates {
    std::vector<float> OldCoinRates;
    template <class F> void fields(F&& f) { f("OldCoinRates", OldCoinRates); }
};

nlohmann::json listOf(int count, bool wrong) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < count; ++i) list.push_back(wrong ? nlohmann::json("x") : nlohmann::json(0.5 * i));
    return nlohmann::json{{"OldCoinRates", list}};
}

std::size_t logLines = 0;

void readList(benchmark::State& state, bool wrong) {
    const nlohmann::json j = listOf(static_cast<int>(state.range(0)), wrong);
    for (auto _ : state) {
        Rates r;
        engine::readJson(j, r);
        benchmark::DoNotOptimize(r.OldCoinRates.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_WrongTypedList(benchmark::State& state) { readList(state, true); }
void BM_Floor(benchmark::State& state) { readList(state, false); }

BENCHMARK(BM_WrongTypedList)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Lines are counted, not printed: what is measured is the reader, not a terminal.
    engine::Log::setSink([](engine::LogLevel, std::string_view) { ++logLines; });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nBM_WrongTypedList / floor (the same list, right type); median and range of repetitions\n");
    for (const auto& [size, wrong] : reporter.times["BM_WrongTypedList"]) {
        const std::vector<double>& floor = reporter.times["BM_Floor"][size];
        if (floor.empty() || bench::median(floor) <= 0) continue;
        auto [lo, hi] = std::minmax_element(wrong.begin(), wrong.end());
        std::printf("  elements %8d: wrong %9.3f ms [%9.3f .. %9.3f], floor %9.3f ms, ratio %.2f\n", size, bench::median(wrong),
                    *lo, *hi, bench::median(floor), bench::median(wrong) / bench::median(floor));
    }
    std::printf("log lines written: %zu\n", logLines);
    return 0;
}
