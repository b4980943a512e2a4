// The mining room's costs that grow with the player's collection or with time:
//   Rebuild     rebuilding the room from a 1,000-component save, against parsing that save file
//               alone (the floor: reading the same text into a record). Goal: ratio <= 1.5.
//   FirstFrame  the frame after a rebuild, for 100, 1,000 and 10,000 components: should grow
//               linearly (ratios about 10 and 10). The time also shows the caches: 1,000 parts
//               fit in the last-level cache, 10,000 do not. What the frame does itself is counted
//               under callgrind (apt-get install valgrind):
//                 valgrind --tool=callgrind --collect-atstart=no --cache-sim=yes bench_room
//                   --benchmark_filter='BM_FirstFrame/10000$' --benchmark_min_time=0.000001
//   Day         a game day of six mining rigs against its saves' floor (the same count of
//               hashes and atomic replaces of the same bytes). Goal: ratio <= 2 on /dev/shm.
//   Frame       one frame of the room with 50 racks and 500 loose parts, against 50 parts. The aim
//               is one Bullet ray cast, so the frame should grow little. Goal: ratio <= 1.5. With
//               10,000 parts in stacks the count of bodies still awake shows whether piles settle.
//   Walking     the same frames while the player walks (the player object moves every frame), so
//               nothing in the room can count on a frame where nothing moved. The player walks a
//               lane kept clear of parts.
// Run with --benchmark_enable_random_interleaving --benchmark_repetitions=N; medians and spread
// are printed per case, the ratios of medians at the end. HR_BENCH_DIR=/dev/shm gives the
// figures without the disk.

#include <benchmark/benchmark.h>

#include "bench/BenchFolder.h"
#include "bench/RatioReporter.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Rigidbody.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Files.h"
#include "engine/storage/JsonRecord.h"
#include "engine/storage/Sha256.h"
#include "framework/core/SharedUtils.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"
#include "game/gameplay/GameCalendar.h"
#include "game/gameplay/GamePlayScene.h"
#include "game/gameplay/GameplayManager.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

// Under callgrind (--collect-atstart=no) only the timed frame is counted: its instructions and
// cache misses per component show whether the work itself grows linearly.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

namespace {

// The player's start in the room's content, and how far around it the floor is kept clear.
const engine::Vec3 kPlayerStart{0, 0, -3};
constexpr float kClearLane = 1.0f;
// A little taller than a part, so a layer drops onto the one below instead of into it. Racks
// are taller, but no case here has more loose racks than one layer holds.
constexpr float kLayerHeight = 0.15f;
// The day's room: six racks of six parts and some loose parts, about 43 KB of save file.
constexpr int kDayComponents = 75;

// `racks` complete racks on the rig slots (at most 6), the rest loose parts on the floor.
void buildSave(int total, int racks, int looseRacks) {
    SaveData::CreateInstance();
    SaveData& s = *SaveData::Instance;
    s.IsFristTime = false;
    const int32_t partStores[] = {3, 6, 9, 12, 15, 18};
    const ComponentType partTypes[] = {ComponentType::MB,  ComponentType::PSU, ComponentType::CPU,
                                       ComponentType::RAM, ComponentType::SSD, ComponentType::GPU};
    for (int r = 0; r < racks; ++r) {
        auto rack = std::make_shared<PcComponent>(s.LastStockId++, 0, 1, 600, ComponentType::Rack, "Open Frame Rack");
        rack->Status = ComponentStatus::IsConnected;
        rack->RackPlaceId = r;
        s.Components.push_back(rack);
        for (int k = 0; k < 6; ++k) {
            auto p = std::make_shared<PcComponent>(s.LastStockId++, partStores[k], 1, 100, partTypes[k], "part");
            p->Status = ComponentStatus::IsConnected;
            p->RigConnectedId = r;
            s.Components.push_back(p);
        }
        s.Rigs.push_back(std::make_shared<Rig>(r));
    }
    s.LastRigId = racks;
    // A grid over the floor with room between neighbours, so they come to rest; past one layer
    // the next stands on it. The cells around the player's start are left free: a part inside
    // the player's collider would be pushed by every step the player takes.
    std::vector<engine::Vec3> cells;
    for (int row = 0; row < 24; ++row)
        for (int col = 0; col < 23; ++col) {
            engine::Vec3 at{-7.8f + static_cast<float>(col) * 0.68f, 0.0f, -7.8f + static_cast<float>(row) * 0.68f};
            if (std::abs(at.x - kPlayerStart.x) < kClearLane && std::abs(at.z - kPlayerStart.z) < kClearLane) continue;
            cells.push_back(at);
        }
    int i = 0;
    while (static_cast<int>(s.Components.size()) < total) {
        bool rack = i < looseRacks;
        auto p = std::make_shared<PcComponent>(s.LastStockId++, rack ? 0 : partStores[i % 6], 1, 100,
                                               rack ? ComponentType::Rack : partTypes[i % 6], "loose");
        p->Status = ComponentStatus::OutOfBox;
        p->Pos = cells[static_cast<std::size_t>(i) % cells.size()];
        p->Pos.y = kLayerHeight * static_cast<float>(static_cast<std::size_t>(i) / cells.size());
        s.Components.push_back(p);
        ++i;
    }
}

struct Quiet {
    Quiet() {
        SharedUtils::EnableLogs = false;
        engine::Log::setSink([](engine::LogLevel, std::string_view) {});
        engine::DataFolder::setPath(bench::dataFolder("hr_room_bench_"));
        GameCalendar::SetFixedToday(GameCalendar::kHeadlessStart);
    }
};

void BM_ParseSave(benchmark::State& state) {
    static Quiet quiet;
    buildSave(1000, 6, 0);
    std::string text = PB_SaveSystem::ToJson(*SaveData::Instance);
    for (auto _ : state) {
        SaveData record;
        engine::fromJson(text, record);
        benchmark::DoNotOptimize(record.Components.size());
    }
}

void BM_RebuildRoom(benchmark::State& state) {
    static Quiet quiet;
    buildSave(1000, 6, 0);
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto engine = std::make_unique<engine::Engine>();
            engine::Random::seed(1);
            GamePlayScene::Register(engine->scenes());
            engine->scenes().loadScene(GamePlayScene::kName);
            engine->step(1.0 / 60);
            GameplayManager* gm = GameplayManager::Instance();
            gm->cancelInvoke();
            state.ResumeTiming();
            gm->LoadPreviousGameplay();
            state.PauseTiming();
            engine.reset();
            // The rebuild saved; later rounds start from the same record.
            buildSave(1000, 6, 0);
        }
        state.ResumeTiming();
    }
}

// The first frame after rebuilding a room of `n` components (6 racks, the rest loose): every
// part enters the physics world awake at once.
void BM_FirstFrame(benchmark::State& state) {
    static Quiet quiet;
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        buildSave(n, 6, 0);
        auto engine = std::make_unique<engine::Engine>();
        engine::Random::seed(1);
        GamePlayScene::Register(engine->scenes());
        engine->scenes().loadScene(GamePlayScene::kName);
        engine->step(1.0 / 60);
        GameplayManager* gm = GameplayManager::Instance();
        gm->cancelInvoke();
        gm->LoadPreviousGameplay();
        state.ResumeTiming();
        CALLGRIND_TOGGLE_COLLECT;
        engine->step(1.0 / 60);
        CALLGRIND_TOGGLE_COLLECT;
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["components"] = n;
}

// Every sync of a file write passes here: two per atomic replace (the file, then its folder).
std::atomic<int> syncs{0};
int countingSync(int fd) {
    ++syncs;
    return ::fsync(fd);
}

// Six complete rigs mining (or, with `mining` false, switched off), a few loose parts: a small
// save file, written on every coin tick.
void buildMiningSave(bool mining = true) {
    buildSave(kDayComponents, 6, 0);
    for (auto& rig : SaveData::Instance->Rigs) {
        rig->isRackAttached = rig->isMbAttached = rig->isCPUAttached = rig->isRAMAttached = true;
        rig->isSSDAttached = rig->isPSUAttached = rig->isGPUAttached = true;
        rig->isOsInstall = true;
        rig->isMining = mining;
    }
}

int daySaves = 0;
std::size_t dayFileBytes = 0;

// One game day (DayLength seconds of frames at 60 a second) of six mining rigs, from the rebuild
// on. Against the floor: the day's count of hashes and atomic replaces of the same bytes. Arg 0:
// the same day with the rigs switched off, so no coin ticks: what the day's frames cost alone.
void BM_Day(benchmark::State& state) {
    static Quiet quiet;
    const bool mining = state.range(0) > 0;
    engine::setFileSyncFunction(countingSync);
    int saves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        buildMiningSave(mining);
        auto engine = std::make_unique<engine::Engine>();
        engine::Random::seed(1);
        GamePlayScene::Register(engine->scenes());
        engine->scenes().loadScene(GamePlayScene::kName);
        engine->step(1.0 / 60);
        GameplayManager* gm = GameplayManager::Instance();
        gm->cancelInvoke();
        gm->LoadPreviousGameplay();
        const double day = gm->DayLength;
        syncs = 0;
        state.ResumeTiming();
        engine->runFor(day);
        state.PauseTiming();
        saves = syncs / 2;
        if (mining) {
            daySaves = saves;
            dayFileBytes = PB_SaveSystem::ToJson(*SaveData::Instance).size();
        }
        engine.reset();
        state.ResumeTiming();
    }
    engine::setFileSyncFunction(nullptr);
    state.counters["saves"] = saves;
}

// One save's floor: the hash of the hash text and the atomic replace of the file's bytes.
void BM_DaySaveFloor(benchmark::State& state) {
    static Quiet quiet;
    buildMiningSave();
    PB_SaveSystem::SaveProgress();
    const std::string hashText = PB_SaveSystem::SaveObjectJSON();
    const std::string file = PB_SaveSystem::ToJson(*SaveData::Instance);
    const std::filesystem::path path = PB_SaveSystem::GetSavePath();
    for (auto _ : state) {
        std::string hash = engine::Sha256::hex(hashText);
        benchmark::DoNotOptimize(hash);
        if (!engine::writeFileAtomic(path, file)) state.SkipWithError("write failed");
    }
    state.counters["fileKB"] = static_cast<double>(file.size()) / 1024.0;
}

// A room rebuilt from `racks` racks and `loose` loose parts, left to fall asleep on the floor.
std::unique_ptr<engine::Engine> settledRoom(int racks, int loose) {
    buildSave(racks + loose, 0, racks);
    auto engine = std::make_unique<engine::Engine>();
    engine::Random::seed(1);
    GamePlayScene::Register(engine->scenes());
    engine->scenes().loadScene(GamePlayScene::kName);
    // HR_SETTLE_SECONDS: a longer wait for the biggest piles.
    const char* settle = std::getenv("HR_SETTLE_SECONDS");
    engine->runFor(settle ? std::atof(settle) : 8.0);
    return engine;
}

void countBodies(benchmark::State& state, engine::Engine& engine, int objects) {
    state.counters["objects"] = static_cast<double>(objects);
    int awake = 0;
    for (engine::Rigidbody* body : engine.scenes().findObjectsOfType<engine::Rigidbody>()) awake += body->isSleeping() ? 0 : 1;
    state.counters["awake"] = awake;
}

void BM_Frame(benchmark::State& state) {
    static Quiet quiet;
    const int racks = static_cast<int>(state.range(0));
    const int loose = static_cast<int>(state.range(1));
    std::unique_ptr<engine::Engine> engine = settledRoom(racks, loose);
    for (auto _ : state) engine->step(1.0 / 60);
    countBodies(state, *engine, racks + loose);
}

// The player steps 1 cm back and forth each frame.
void BM_FrameWalking(benchmark::State& state) {
    static Quiet quiet;
    const int racks = static_cast<int>(state.range(0));
    const int loose = static_cast<int>(state.range(1));
    std::unique_ptr<engine::Engine> engine = settledRoom(racks, loose);
    engine::Handle<engine::GameObject> player = engine->scenes().findByName("Player");
    if (!player) {
        state.SkipWithError("no Player object");
        return;
    }
    if ((player->transform().position() - kPlayerStart).length() > 0.01f) {
        state.SkipWithError("the player no longer starts on the lane kept clear");
        return;
    }
    float dx = 0.01f;
    for (auto _ : state) {
        engine::Transform& t = player->transform();
        t.setPosition(t.position() + engine::Vec3{dx, 0, 0});
        dx = -dx;
        engine->step(1.0 / 60);
    }
    countBodies(state, *engine, racks + loose);
    state.counters["playerBody"] = player->getComponent<engine::Rigidbody>() ? 1 : 0;
}

} // namespace

BENCHMARK(BM_ParseSave)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildRoom)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Day)->Arg(6)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DaySaveFloor)->Arg(6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame)->Args({0, 50})->Args({50, 500})->Args({0, 10000})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWalking)->Args({0, 50})->Args({50, 500})->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto& t = reporter.times;
    auto ratio = [&](const char* what, const char* a, int argA, const char* b, int argB, double times) {
        auto x = t[a].find(argA);
        auto y = t[b].find(argB);
        if (x == t[a].end() || y == t[b].end() || bench::median(y->second) <= 0) return;
        const double ma = bench::median(x->second), mb = bench::median(y->second) * times;
        std::printf("  %-44s %12.3f / %12.3f = %.2f\n", what, ma, mb, ma / mb);
    };
    std::printf("\nRatios of medians (times in each benchmark's unit)\n");
    ratio("rebuild / parse (1,000 components)", "BM_RebuildRoom", 1000, "BM_ParseSave", 1000, 1);
    ratio("first frame 1,000 / 100 components", "BM_FirstFrame", 1000, "BM_FirstFrame", 100, 1);
    ratio("first frame 10,000 / 1,000 components", "BM_FirstFrame", 10000, "BM_FirstFrame", 1000, 1);
    // The day in ms, the floor in us per save.
    std::printf("  day: %d saves of %.1f KB\n", daySaves, static_cast<double>(dayFileBytes) / 1024.0);
    ratio("day / its saves' floor", "BM_Day", 6, "BM_DaySaveFloor", 6, daySaves / 1000.0);
    // The saves' own share: the mining day less the same day's frames with the rigs off.
    auto day = t["BM_Day"].find(6), idle = t["BM_Day"].find(0), floor = t["BM_DaySaveFloor"].find(6);
    if (day != t["BM_Day"].end() && idle != t["BM_Day"].end() && floor != t["BM_DaySaveFloor"].end() && daySaves > 0) {
        const double extra = bench::median(day->second) - bench::median(idle->second);
        const double floors = bench::median(floor->second) * daySaves / 1000.0;
        std::printf("  %-44s %12.3f / %12.3f = %.2f\n", "(day - day with rigs off) / saves' floor", extra, floors,
                    extra / floors);
    }
    return 0;
}
