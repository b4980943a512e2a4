// Drawing the mining room in the desktop window: one frame (room, then UI, then glFinish so the
// GPU's work is counted), against the empty room in the same run.
// BM_DrawRoom: 50 racks and 500 loose parts at the default (High) quality. Goals: 60 fps on a
// real GPU; <= 3x the empty room under Mesa's software OpenGL.
// BM_Quality/Q and /1Q: the empty room and the full room (6 rigs mining on their tables, 200 loose
// parts, 50 boxes bought: the 10 storage spots show 10 of them) at quality Q (0 Low, 1 Medium, 2 High), 1280x720. Goals under
// Mesa's software OpenGL on 4 cores (LP_NUM_THREADS=4 unless set): Low <= 2x the empty room, High >= 30 fps, Low >= 2x faster
// than High. The game steps one frame between draws, outside the timing (fans turn, LEDs blink, coins fly). Needs a display (run
// it under xvfb-run); says so and runs nothing without one. Run with --benchmark_enable_random_interleaving
// --benchmark_repetitions=N.

#include <benchmark/benchmark.h>

#include "bench/BenchFolder.h"
#include "bench/RatioReporter.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/gl/Gl.h"
#include "engine/gl/GlFrame.h"
#include "engine/gl/RoomRenderer.h"
#include "engine/gl/UiRenderer.h"
#include "engine/sdl/DesktopWindow.h"
#include "engine/sdl/PngFile.h"
#include "engine/storage/DataFolder.h"
#include "engine/ui/UiLayout.h"
#include "framework/core/SharedUtils.h"
#include "framework/save/SaveData.h"
#include "game/gameplay/GameCalendar.h"
#include "game/gameplay/GamePlayScene.h"

#include <chrono>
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
    const ComponentType partTypes[] = {ComponentType::MB,  ComponentType::PSU, ComponentType::CPU,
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

// The catalogue's product names by store index (objects are named after them).
const char* kProducts[] = {"Open Frame Rack",
                           "Steel Mining Rack",
                           "Pro Server Rack",
                           "Basic Motherboard",
                           "Gamer Motherboard",
                           "Workstation Motherboard",
                           "Bronze 500W Supply",
                           "Gold 850W Supply",
                           "Platinum 1300W Supply",
                           "Dual Core CPU",
                           "Quad Core CPU",
                           "Octa Core CPU",
                           "4GB RAM",
                           "8GB RAM",
                           "16GB RAM",
                           "128GB SSD",
                           "512GB SSD",
                           "1TB SSD",
                           "Entry GPU",
                           "Performance GPU",
                           "Flagship GPU"};

// Six rigs built and mining on the six rig slots, `parts` loose parts, `boxes` boxes waiting.
void buildMiningSave(int boxes, int parts) {
    SaveData::CreateInstance();
    SaveData& s = *SaveData::Instance;
    s.IsFristTime = false;
    const ComponentType types[] = {ComponentType::Rack, ComponentType::MB,  ComponentType::PSU, ComponentType::CPU,
                                   ComponentType::RAM,  ComponentType::SSD, ComponentType::GPU};
    auto component = [&](int store) {
        return std::make_shared<PcComponent>(s.LastStockId++, store, 1 + store % 3, 100, types[store / 3], kProducts[store]);
    };
    for (int rig = 0; rig < 6; ++rig) {
        auto rack = component(rig % 3);
        rack->Status = ComponentStatus::IsConnected;
        rack->RackPlaceId = rig;
        s.Components.push_back(rack);
        auto record = std::make_shared<Rig>(rig);
        record->isRackAttached = record->isMbAttached = record->isRAMAttached = record->isCPUAttached = true;
        record->isGPUAttached = record->isPSUAttached = record->isSSDAttached = record->isOsInstall = record->isMining = true;
        s.Rigs.push_back(record);
        for (int t = 1; t < 7; ++t) {
            auto p = component(t * 3 + rig % 3);
            p->Status = ComponentStatus::IsConnected;
            p->RigConnectedId = rig;
            s.Components.push_back(p);
        }
    }
    s.LastRigId = 6;
    for (int i = 0; i < parts; ++i) {
        auto p = component(3 + i % 18);
        p->Status = ComponentStatus::OutOfBox;
        p->Pos = {-4.5f + static_cast<float>(i % 15) * 0.6f, 0.0f, -6.5f + static_cast<float>(i / 15) * 0.6f};
        s.Components.push_back(p);
    }
    for (int i = 0; i < boxes; ++i) s.Components.push_back(component(3 + i % 18));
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
             room.init(assets + "/desktop/room_style.json") && ui.init(assets + "/fonts/DejaVuSans.ttf");
        ui.loadSkin(assets + "/desktop/ui_style.json");
        ui.setPictures([this](std::string_view model) { return room.picture(model); });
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
    engine.runFor(8.0); // rebuilt and at rest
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

// Argument: 10 x full room + quality level.
void BM_Quality(benchmark::State& state) {
    Window& w = window();
    if (!w.ok) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    const bool full = state.range(0) >= 10;
    const int quality = static_cast<int>(state.range(0) % 10);
    if (full) buildMiningSave(50, 200);
    else buildSave(0, 0);
    engine::Engine engine;
    engine::Random::seed(1);
    GamePlayScene::Register(engine.scenes());
    engine.scenes().loadScene(GamePlayScene::kName);
    engine.runFor(8.0); // rebuilt, mining and at rest
    // From the middle of the room, looking at the rig tables and the parts on the floor.
    if (auto player = engine.scenes().findByName("Player")) {
        player->transform().setPosition({-0.5f, 0, -2.5f});
        player->transform().setEulerAngles({0, 60, 0});
        if (auto head = player->find("PlayerCam")) head->transform().setLocalEulerAngles({22, 0, 0});
    }
    w.room.setQuality(static_cast<engine::RoomRenderer::Quality>(quality));
    for (auto _ : state) {
        state.PauseTiming();
        engine.step(1.0 / 60);
        state.ResumeTiming();
        w.room.draw(engine.scenes(), 1280, 720, 1.0f / 60);
        w.layout.build(engine.scenes(), 1280.0f / 720.0f);
        w.ui.draw(w.layout, 1280, 720);
        glFinish();
        w.window.swap();
    }
    w.room.setQuality(engine::RoomRenderer::Quality::High);
    state.counters["boxes"] = w.room.lastBoxCount();
    state.counters["sparks"] = static_cast<double>(w.room.sparkCount());
}

// Argument: quality level; the full room, every pass finished and timed on its own (the stalls
// make the sum a little above BM_Quality's frame): where a frame's time goes. HR_BENCH_SHOTS=DIR
// keeps the last frame of each level as DIR/qualityN.png.
void BM_QualityPasses(benchmark::State& state) {
    Window& w = window();
    if (!w.ok) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    buildMiningSave(50, 200);
    engine::Engine engine;
    engine::Random::seed(1);
    GamePlayScene::Register(engine.scenes());
    engine.scenes().loadScene(GamePlayScene::kName);
    engine.runFor(8.0);
    if (auto player = engine.scenes().findByName("Player")) {
        player->transform().setPosition({-0.5f, 0, -2.5f});
        player->transform().setEulerAngles({0, 60, 0});
        if (auto head = player->find("PlayerCam")) head->transform().setLocalEulerAngles({22, 0, 0});
    }
    w.room.setQuality(static_cast<engine::RoomRenderer::Quality>(state.range(0)));
    w.room.setPassTiming(true);
    engine::RoomRenderer::PassTimes sum;
    double ui = 0;
    const int shadowDraws = w.room.shadowDraws();
    for (auto _ : state) {
        state.PauseTiming();
        engine.step(1.0 / 60);
        state.ResumeTiming();
        w.room.draw(engine.scenes(), 1280, 720, 1.0f / 60);
        const auto start = std::chrono::steady_clock::now();
        w.layout.build(engine.scenes(), 1280.0f / 720.0f);
        w.ui.draw(w.layout, 1280, 720);
        glFinish();
        ui += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        w.window.swap();
        const auto& p = w.room.lastPassTimes();
        sum.collect += p.collect;
        sum.shadow += p.shadow;
        sum.scene += p.scene;
        sum.resolve += p.resolve;
        sum.screens += p.screens;
    }
    w.room.setPassTiming(false);
    if (const char* shots = std::getenv("HR_BENCH_SHOTS")) {
        // One more frame kept as a picture, to look at what was timed.
        w.room.draw(engine.scenes(), 1280, 720, 1.0f / 60);
        w.layout.build(engine.scenes(), 1280.0f / 720.0f);
        w.ui.draw(w.layout, 1280, 720);
        glFinish();
        engine::PngFile::write(std::filesystem::path(shots) / ("quality" + std::to_string(state.range(0)) + ".png"), 1280, 720,
                               engine::GlFrame::readPixels(1280, 720));
    }
    w.room.setQuality(engine::RoomRenderer::Quality::High);
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["collect_ms"] = sum.collect / n;
    state.counters["shadow_ms"] = sum.shadow / n;
    state.counters["scene_ms"] = sum.scene / n;
    state.counters["resolve_ms"] = sum.resolve / n;
    state.counters["screens_ms"] = sum.screens / n;
    state.counters["ui_ms"] = ui / n;
    state.counters["boxes"] = w.room.lastBoxCount();
    state.counters["shadow_draws"] = w.room.shadowDraws() - shadowDraws;
}

} // namespace

BENCHMARK(BM_QualityPasses)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawRoom)->Args({0, 0})->Args({50, 500})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quality)->Arg(0)->Arg(1)->Arg(2)->Arg(10)->Arg(11)->Arg(12)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The goals are for four cores: Mesa's software rasteriser is held to four threads unless the
    // caller sets LP_NUM_THREADS (to the machine's core count, say, for the figure without).
    ::setenv("LP_NUM_THREADS", "4", 0);
    std::printf("LP_NUM_THREADS=%s (Mesa's software rasteriser threads)\n", std::getenv("LP_NUM_THREADS"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto& t = reporter.times["BM_Quality"];
    auto spread = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        if (v.empty()) return std::pair<double, double>{0, 0};
        return std::pair<double, double>{v[v.size() / 4], v[(v.size() * 3) / 4]};
    };
    const char* names[] = {"Low", "Medium", "High"};
    std::printf("\nFrame time, median [quartiles] ms over %zu repetitions\n", t.count(0) ? t[0].size() : std::size_t{0});
    for (int q = 0; q < 3; ++q) {
        if (!t.count(q) || !t.count(10 + q)) continue;
        const auto [e0, e1] = spread(t[q]);
        const auto [f0, f1] = spread(t[10 + q]);
        const double e = bench::median(t[q]), f = bench::median(t[10 + q]);
        std::printf("  %-6s empty %7.2f [%6.2f %6.2f]  full %7.2f [%6.2f %6.2f]  full/empty %.2f  %.1f fps\n", names[q], e, e0,
                    e1, f, f0, f1, e > 0 ? f / e : 0, f > 0 ? 1000.0 / f : 0);
    }
    if (t.count(10) && t.count(12) && bench::median(t[10]) > 0)
        std::printf("  full High / full Low %.2f\n", bench::median(t[12]) / bench::median(t[10]));
    return 0;
}
