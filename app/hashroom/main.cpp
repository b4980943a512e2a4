// hashroom: the game's executable. Headless it runs console commands from a script or stdin on a
// manual clock; otherwise it opens the desktop window (falling back to headless without a
// display). See README.md.

#include "app/hashroom/AppOptions.h"
#include "app/hashroom/Commands.h"
#include "app/hashroom/Scenes.h"
#include "engine/console/Console.h"
#include "engine/console/ScriptRunner.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/desktop/DesktopPlatform.h"
#include "engine/desktop/DesktopRunner.h"
#include "engine/desktop/HeadlessHands.h"
#include "engine/native/NativeServices.h"
#include "engine/sdl/DesktopWindow.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/DataFolderLock.h"
#include "engine/storage/LogFile.h"
#include "framework/startup/FrameworkStartup.h"
#include "game/Game.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#ifndef HR_VERSION
#define HR_VERSION "unknown"
#endif

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--version") {
            std::printf("hashroom %s\n", HR_VERSION);
            return 0;
        }
    std::string error;
    auto options = hashroom::AppOptions::parse(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!options) {
        std::fprintf(stderr, "hashroom: %s\n%s", error.c_str(), hashroom::AppOptions::usage().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(hashroom::AppOptions::usage().c_str(), stdout);
        return 0;
    }

    // Headless runs are read by scripts and CI: every log line goes to stdout.
    engine::Log::setStream(stdout);

    if (!options->dataDir.empty()) engine::DataFolder::setPath(options->dataDir);
    // One game per data folder: a second one would overwrite the first one's progress.
    std::string lockError;
    auto folderLock = engine::DataFolderLock::acquire(engine::DataFolder::path(), &lockError);
    if (!folderLock) {
        engine::Log::error("hashroom: " + lockError + "; nothing was loaded or saved");
        return 3;
    }

    // Every line also goes, with its time, to a file a player or a studio can find; the console
    // (stdout, which scripts read) keeps the plain "[level] text" lines. Opened once the folder
    // is ours: a second game refused above must not push the running one's log aside.
    std::unique_ptr<engine::LogFile> logFile;
    const std::filesystem::path logDir = options->logDir.empty() ? engine::LogFile::defaultFolder()
                                                                 : std::filesystem::path(options->logDir);
    if (!logDir.empty()) logFile = std::make_unique<engine::LogFile>(logDir / engine::LogFile::kFileName);

    if (!options->headless) {
        std::string reason;
        if (!engine::DesktopWindow::displayAvailable(&reason)) {
            engine::Log::warning("no display found; running headless");
            engine::Log::info("desktop: " + reason);
            options->headless = true;
        }
    }

    engine::Engine::Options engineOptions;
    // No clock given: the engine runs on a manual clock, which the desktop loop moves by real time.
    engineOptions.headless = options->headless;
    engineOptions.seed = options->seed.value_or(0); // 0: seeded from the system
    engine::Engine engine(engineOptions);
    if (options->seed) engine::Random::seed(*options->seed); // --seed 0 too

    // Headless runs date their game days from a fixed calendar, so a script's save is reproducible;
    // a player at the desktop lives on today's date unless --date says otherwise.
    if (options->headless || !options->date.empty())
        Game::SetCalendar(options->date.empty() ? Game::kHeadlessStart : *hashroom::AppOptions::parseDate(options->date));
    hashroom::registerScenes(engine.scenes());
    FrameworkStartup::Start();
    FrameworkStartup::StartServices(options->serverUrl);
    FrameworkStartup::StartAtSplash();

    engine::Console console(engine);
    hashroom::registerCommands(console);

    if (!options->headless) {
        const std::string assets = HR_ASSETS_DIR;
        engine::DesktopRunner::Options desktop;
        desktop.strict = options->strict;
        desktop.layoutSheet = assets + "/desktop/ui_layout.json";
        desktop.roomStyle = assets + "/desktop/room_style.json";
        desktop.font = assets + "/fonts/DejaVuSans.ttf";
        desktop.lookSensitivity = [] { return FrameworkStartup::TouchpadSensitivity(); };
        desktop.placementFile = engine::DataFolder::path() / "window.json";
        desktop.screenshotFolder = engine::DataFolder::path() / "screenshots";
        engine::DesktopRunner runner(engine, console, desktop);
        // The settings screen's graphics quality (Low, Medium, High) picks the room's lighting.
        runner.room().setQualitySource([] { return engine::Application::qualityLevel(); });
        if (runner.open()) {
            // Share, rating and links answer in the window; alerts are drawn there already.
            engine::DesktopPlatform::Options platform;
            platform.storePage = [] { return FrameworkStartup::StorePageUrl(); };
            engine::NativeServices::setPlatform(std::make_shared<engine::DesktopPlatform>(std::move(platform)));
            runner.registerCommands(console);
            return runner.run(options->execFile);
        }
        engine::Log::warning("desktop window could not open; running headless");
    }
    engine::DesktopRunner::registerHeadlessCommands(console);
    // The hand commands drive the same input road as the window's, on a 1280x720 stand-in.
    engine::HeadlessHands hands(
        engine, {HR_ASSETS_DIR "/desktop/ui_layout.json", "Floor", [] { return FrameworkStartup::TouchpadSensitivity(); }});
    hands.registerCommands(console);

    engine::ScriptRunner runner(engine, console, {.strict = options->strict});
    if (!options->execFile.empty()) return runner.runFile(options->execFile);
    return runner.runStream(std::cin);
}
