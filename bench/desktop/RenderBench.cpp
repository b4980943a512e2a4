// Drawing the mining room in the desktop window: one frame (room, then UI, then glFinish so the
// GPU's work is counted) of a room with 50 racks and 500 loose parts, against the empty room in
// the same run. Goals: 60 fps (16.7 ms) on a real GPU; <= 3x the empty room under Mesa's software
// OpenGL (run it under xvfb-run). Needs a display; says so and runs nothing without one.
// Run with --benchmark_enable_random_interleaving --benchmark_repetitions=N.

#include <benchmark/benchmark.h>

#include "bench/BenchFolder.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/sdl/DesktopWindow.h"
#include "engine/gl/Gl.h"
#include "engine/gl/RoomRenderer.h"
#include "engine/ui/UiLayout.h"
#include "engine/gl/UiRenderer.h"
#include "engine/storage/DataFolder.h"
#include "framework/core/SharedUtils.h"
#include "framework/save/SaveData.h"
#include "game/gameplay/GameCalendar.h"
#include "game/gameplay/GamePlayScene.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// `racks` loose racks and then loose parts, in a grid over the floor.
void buildSave(int racks, int parts) {
    SaveData::CreateInstance();
    SaveData& s = *SaveData::Instance;
    s.IsFristTime = false;
    const int32_t partStores[] = {3, 6, 9, 12, 15, 18};
    const ComponentType partTypes[] = {ComponentType::MB, ComponentType::PSU, ComponentType::CPU,
                                       ComponentType::RAM, ComponentType::SSD, ComponentType::GPU};
    for (int i = 0; i < racks + parts; ++i) {
        const bool rack = i < racks;
        auto p = std::make_shared<PcComponent>(s.LastStockId++, rack ? 0 : partStores[i % 6], 1, 100,
                                               rack ? ComponentType::Rack : partTypes[i % 6], "loose");
        p->Status = ComponentStatus::OutOfBox;
        p->Pos = {-7.8f + static_cast<float>(i % 23) * 0.68f, 0.0f, -7.8f + static_cast<float>((i / 23) % 24) * 0.68f};
        s.Components.push_back(p);
    }
}

struct Window {
    engine::DesktopWindow window;
    engine::RoomRenderer room;
    engine::UiRenderer ui;
    engine::UiLayout layout;
    bool ok = false;
    Window() {
        SharedUtils::EnableLogs = false;
        engine::DataFolder::setPath(bench::dataFolder("hr_render_bench_"));
        GameCalendar::SetFixedToday(GameCalendar::kHeadlessStart);
        const std::string assets = HR_ASSETS_DIR;
        ok = engine::DesktopWindow::displayAvailable() && window.open("Hashroom bench", 1280, 720, false) &&
             room.init(assets + "/desktop/room_style.json") && ui.init("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        layout.loadSheet(assets + "/desktop/ui_layout.json");
        engine::Log::setSink([](engine::LogLevel, std::string_view) {});
    }
};

Window& window() {
    static Window w;
    return w;
}

void BM_DrawRoom(benchmark::State& state) {
    Window& w = window();
    if (!w.ok) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    const int racks = static_cast<int>(state.range(0));
    const int parts = static_cast<int>(state.range(1));
    buildSave(racks, parts);
    engine::Engine engine;
    engine::Random::seed(1);
    GamePlayScene::Register(engine.scenes());
    engine.scenes().loadScene(GamePlayScene::kName);
    engine.runFor(8.0);  // rebuilt and at rest
    // From the room's corner, looking over the floor where everything lies.
    if (auto player = engine.scenes().findByName("Player")) {
        player->transform().setPosition({0, 0, -7.5f});
        player->transform().setEulerAngles({0, 0, 0});
        if (auto head = player->find("PlayerCam")) head->transform().setLocalEulerAngles({25, 0, 0});
    }
    for (auto _ : state) {
        w.room.draw(engine.scenes(), 1280, 720, 1.0f / 60);
        w.layout.build(engine.scenes(), 1280.0f / 720.0f);
        w.ui.draw(w.layout, 1280, 720);
        glFinish();
        w.window.swap();
    }
    state.counters["boxes"] = w.room.lastBoxCount();
    state.counters["quads"] = static_cast<double>(w.ui.lastQuadCount());
}

} // namespace

BENCHMARK(BM_DrawRoom)->Args({0, 0})->Args({50, 500})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
