// SaveProgress against its floor: the same hashing and the same atomic replace of the same
// bytes without any JSON work. Prints the ratio per record size after the run.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench/RatioReporter.h"
#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Files.h"
#include "engine/storage/Sha256.h"
#include "framework/core/SharedUtils.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"

namespace {

// A mid-game record: `count` components, half of them attached to rigs of five parts each.
void buildRecord(int count) {
    SaveData::CreateInstance();
    SaveData& s = *SaveData::Instance;
    s.Dollars = 48213.37f;
    s.Dates = {"3/1/2024", "3/2/2024", "3/3/2024", "3/4/2024", "3/5/2024"};
    int attached = count / 2;
    // Rounded up so that the last attached part still has a rig: count 100 gives 50 attached parts
    // and 10 rigs, and count 0 gives none of either.
    int rigs = (attached + 4) / 5;
    for (int r = 0; r < rigs; ++r) {
        auto rig = std::make_shared<Rig>(r);
        rig->isRackAttached = rig->isGPUAttached = rig->isPSUAttached = rig->isMining = true;
        rig->cryptoCoins = 0.37f * static_cast<float>(r) + 12.01f;
        s.Rigs.push_back(rig);
    }
    for (int i = 0; i < count; ++i) {
        auto type = static_cast<ComponentType>(i % 7);
        auto c = std::make_shared<PcComponent>(i, i % 40, 1 + i % 5, 150 + 13 * i % 900, type,
                                               "Component model " + std::to_string(i % 40));
        if (i < attached) {
            c->Status = ComponentStatus::IsConnected;
            // The division matches the rig ids made above: with 50 attached parts, part 0 goes to
            // rig 0 and part 49 to rig 9.
            c->RigConnectedId = i / 5;
        } else {
            c->Status = ComponentStatus::OutOfBox;
        }
        c->Pos = {0.731f * static_cast<float>(i % 17), 0.85f, -2.3f + 0.113f * static_cast<float>(i % 23)};
        c->Rot = {0, 90.0f * static_cast<float>(i % 4), 0};
        s.Components.push_back(c);
    }
    // Ids 0 to count - 1 are taken, so count is the first free one; the same holds for the rigs.
    s.LastStockId = count;
    s.LastRigId = rigs;
}

// One coin tick: a mining rig is credited, then the record is saved.
void BM_SaveProgress(benchmark::State& state) {
    buildRecord(static_cast<int>(state.range(0)));
    std::vector<std::shared_ptr<Rig>>& rigs = SaveData::Instance->Rigs;
    std::size_t next = 0;
    for (auto _ : state) {
        // One rig changes per save, each in turn: with 10 rigs the eleventh save credits rig 0
        // again. A record of size 0 has no rigs, and the check keeps the modulo from dividing by
        // zero.
        if (!rigs.empty()) rigs[next++ % rigs.size()]->cryptoCoins += 0.01f;
        PB_SaveSystem::SaveProgress();
    }
    // The JSON is built after the timed loop, just for its length. Coin digits can change that
    // length between saves, so the byte rate rests on the final size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(PB_SaveSystem::ToJson(*SaveData::Instance).size()));
}

// The worst case for the element cache: every component changed since the last save.
void BM_SaveProgressAllChanged(benchmark::State& state) {
    buildRecord(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The changes are made inside the timed loop, so their cost counts towards the save.
        for (auto& c : SaveData::Instance->Components) c->health += 1.0f;
        PB_SaveSystem::SaveProgress();
    }
}

// Everything that needs JSON is done before the loop. The record is saved once first, so that both
// strings come from the state a save leaves behind; the loop then hashes and writes the same fixed
// strings.
void BM_Floor(benchmark::State& state) {
    buildRecord(static_cast<int>(state.range(0)));
    PB_SaveSystem::SaveProgress();
    const std::string hashText = PB_SaveSystem::SaveObjectJSON();
    const std::string file = PB_SaveSystem::ToJson(*SaveData::Instance);
    const std::filesystem::path path = PB_SaveSystem::GetSavePath();
    for (auto _ : state) {
        std::string hash = engine::Sha256::hex(hashText);
        benchmark::DoNotOptimize(hash);
        // A failed write marks the case as an error, so it cannot pass for a fast floor.
        if (!engine::writeFileAtomic(path, file)) state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}

// The three cases must keep the same sizes, since main pairs each save figure with the floor of
// the same size.
BENCHMARK(BM_SaveProgress)->Arg(0)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveProgressAllChanged)->Arg(0)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor)->Arg(0)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // The process id keeps runs side by side out of each other's folder; the variable can put the
    // bench on another disk.
    std::filesystem::path dir = std::getenv("HASHROOM_BENCH_DIR")
                                    ? std::filesystem::path(std::getenv("HASHROOM_BENCH_DIR"))
                                    : std::filesystem::temp_directory_path() / ("hr_bench_save_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine::DataFolder::setPath(dir);
    SharedUtils::EnableLogs = false;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& floor = reporter.times["BM_Floor"];
    for (const char* which : {"BM_SaveProgress", "BM_SaveProgressAllChanged"}) {
        std::printf("\n%s / floor (hash + atomic replace of the same bytes); medians of repetitions\n", which);
        for (const auto& [size, saves] : reporter.times[which]) {
            auto f = floor.find(size);
            // A size without a floor figure, for example when a filter left it out, is passed
            // over. The second test avoids dividing by zero.
            if (f == floor.end() || bench::median(f->second) <= 0) continue;
            const double saveTime = bench::median(saves), floorTime = bench::median(f->second);
            std::printf("  components %6d: save %10.1f us, floor %10.1f us, ratio %.2f\n", size, saveTime, floorTime,
                        saveTime / floorTime);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
