// The mining room's two costs that grow with the player's collection:
//   Rebuild  rebuilding the room from a 1,000-component save, against parsing that save file
//            alone (the floor: reading the same text into a record). Goal: ratio <= 2.
//   Frame    one frame of the room with 50 racks and 500 loose parts, against 50 parts. The aim
//            is one Bullet ray cast, so the frame should grow little. Goal: ratio <= 1.5.
//   Walking  the same frames while the player walks (the player object moves every frame), so
//            nothing in the room can count on a frame where nothing moved.
// Run with --benchmark_enable_random_interleaving --benchmark_repetitions=N; medians and spread
// are printed per case, the ratios are computed from the medians by the script in the report.

#include <benchmark/benchmark.h>

#include "bench/BenchFolder.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Rigidbody.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/JsonRecord.h"
#include "framework/core/SharedUtils.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"
#include "game/gameplay/GameCalendar.h"
#include "game/gameplay/GamePlayScene.h"
#include "game/gameplay/GameplayManager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// `racks` complete racks on the rig slots (at most 6), the rest loose parts on the floor.
void buildSave(int total, int racks, int looseRacks) {
    SaveData::CreateInstance();
    SaveData& s = *SaveData::Instance;
    s.IsFristTime = false;
    const int32_t partStores[] = {3, 6, 9, 12, 15, 18};
    const ComponentType partTypes[] = {ComponentType::MB, ComponentType::PSU, ComponentType::CPU,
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
    int i = 0;
    while (static_cast<int>(s.Components.size()) < total) {
        bool rack = i < looseRacks;
        auto p = std::make_shared<PcComponent>(s.LastStockId++, rack ? 0 : partStores[i % 6], 1, 100,
                                               rack ? ComponentType::Rack : partTypes[i % 6], "loose");
        p->Status = ComponentStatus::OutOfBox;
        // A grid over the floor with room between neighbours, so they come to rest.
        p->Pos = {-7.8f + static_cast<float>(i % 23) * 0.68f, 0.0f, -7.8f + static_cast<float>((i / 23) % 24) * 0.68f};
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

// A room rebuilt from `racks` racks and `loose` loose parts, left to fall asleep on the floor.
std::unique_ptr<engine::Engine> settledRoom(int racks, int loose) {
    buildSave(racks + loose, 0, racks);
    auto engine = std::make_unique<engine::Engine>();
    engine::Random::seed(1);
    GamePlayScene::Register(engine->scenes());
    engine->scenes().loadScene(GamePlayScene::kName);
    engine->runFor(8.0);
    return engine;
}

void countBodies(benchmark::State& state, engine::Engine& engine, int objects) {
    state.counters["objects"] = static_cast<double>(objects);
    int awake = 0;
    for (engine::Rigidbody* body : engine.scenes().findObjectsOfType<engine::Rigidbody>())
        awake += body->isSleeping() ? 0 : 1;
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

BENCHMARK(BM_ParseSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildRoom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame)->Args({0, 50})->Args({50, 500})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWalking)->Args({0, 50})->Args({50, 500})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
