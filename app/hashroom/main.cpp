// hashroom: the game's executable. Headless it runs console commands from a script or stdin on a
// manual clock; otherwise it opens the desktop window (falling back to headless without a
// display). See README.md.

#include "app/hashroom/AppOptions.h"
#include "app/hashroom/Commands.h"
#include "app/hashroom/Framework.h"
#include "app/hashroom/Scenes.h"
#include "engine/console/Console.h"
#include "engine/console/ScriptRunner.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/desktop/DesktopRunner.h"
#include "engine/desktop/HeadlessHands.h"
#include "engine/sdl/DesktopWindow.h"
#include "engine/storage/DataFolder.h"
#include "framework/audio/PB_GameSettings.h"
#include "game/gameplay/GameCalendar.h"
#include "engine/storage/DataFolderLock.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::string error;
    auto options = hashroom::AppOptions::parse(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!options) {
        std::fprintf(stderr, "hashroom: %s\n%s", error.c_str(), hashroom::AppOptions::usage().c_str());
        return 2;
    }

    // Headless runs are read by scripts and CI: every log line goes to stdout.
    engine::Log::setStream(stdout);
    if (!options->headless) {
        std::string reason;
        if (!engine::DesktopWindow::displayAvailable(&reason)) {
            engine::Log::warning("no display found; running headless");
            engine::Log::info("desktop: " + reason);
            options->headless = true;
        }
    }

    if (!options->dataDir.empty()) engine::DataFolder::setPath(options->dataDir);
    // One game per data folder: a second one would overwrite the first one's progress.
    std::string lockError;
    auto folderLock = engine::DataFolderLock::acquire(engine::DataFolder::path(), &lockError);
    if (!folderLock) {
        engine::Log::error("hashroom: " + lockError + "; nothing was loaded or saved");
        return 3;
    }

    engine::Engine::Options engineOptions;
    // No clock given: the engine runs on a manual clock, which the desktop loop moves by real time.
    engineOptions.headless = options->headless;
    engineOptions.seed = options->seed.value_or(0);  // 0: seeded from the system
    engine::Engine engine(engineOptions);
    if (options->seed) engine::Random::seed(*options->seed);  // --seed 0 too

    // Headless runs date their game days from a fixed calendar, so a script's save is reproducible;
    // a player at the desktop lives on today's date unless --date says otherwise.
    if (options->headless || !options->date.empty())
        GameCalendar::SetFixedToday(options->date.empty() ? GameCalendar::kHeadlessStart
                                                          : *hashroom::AppOptions::parseDate(options->date));
    hashroom::registerScenes(engine.scenes());
    hashroom::startFramework();
    hashroom::startServices(options->serverUrl);
    hashroom::startAtSplash();

    engine::Console console(engine);
    hashroom::registerCommands(console);

    if (!options->headless) {
        const std::string assets = HR_ASSETS_DIR;
        engine::DesktopRunner::Options desktop;
        desktop.strict = options->strict;
        desktop.layoutSheet = assets + "/desktop/ui_layout.json";
        desktop.roomStyle = assets + "/desktop/room_style.json";
        desktop.font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        desktop.lookSensitivity = [] { return PB_GameSettings::TouchpadSensitivity(); };
        desktop.placementFile = engine::DataFolder::path() / "window.json";
        desktop.screenshotFolder = engine::DataFolder::path() / "screenshots";
        engine::DesktopRunner runner(engine, console, desktop);
        if (runner.open()) {
            runner.registerCommands(console);
            return runner.run(options->execFile);
        }
        engine::Log::warning("desktop window could not open; running headless");
    }
    engine::DesktopRunner::registerHeadlessCommands(console);
    // The hand commands drive the same input road as the window's, on a 1280x720 stand-in.
    engine::HeadlessHands hands(engine, {HR_ASSETS_DIR "/desktop/ui_layout.json", "Floor",
                                         [] { return PB_GameSettings::TouchpadSensitivity(); }});
    hands.registerCommands(console);

    engine::ScriptRunner runner(engine, console, {.strict = options->strict});
    if (!options->execFile.empty()) return runner.runFile(options->execFile);
    return runner.runStream(std::cin);
}
