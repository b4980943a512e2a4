// hashroom: the game's executable. Headless (and, until the desktop backend exists, always) it
// runs console commands from a script or stdin on a manual clock; see README.md.

#include "app/hashroom/AppOptions.h"
#include "app/hashroom/Commands.h"
#include "app/hashroom/Framework.h"
#include "app/hashroom/Scenes.h"
#include "engine/console/Console.h"
#include "engine/console/ScriptRunner.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/storage/DataFolder.h"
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
        engine::Log::warning("desktop backend not available in this build; running headless");
        options->headless = true;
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
    engineOptions.headless = true;  // no clock given: the engine runs on a manual clock
    engineOptions.seed = options->seed.value_or(0);  // 0: seeded from the system
    engine::Engine engine(engineOptions);
    if (options->seed) engine::Random::seed(*options->seed);  // --seed 0 too

    // Headless runs date their game days from a fixed calendar, so a script's save is reproducible.
    GameCalendar::SetFixedToday(options->date.empty() ? GameCalendar::kHeadlessStart
                                                      : *hashroom::AppOptions::parseDate(options->date));
    hashroom::registerScenes(engine.scenes());
    hashroom::startFramework();
    hashroom::startServices(options->serverUrl);
    hashroom::startAtSplash();

    engine::Console console(engine);
    hashroom::registerCommands(console);

    engine::ScriptRunner runner(engine, console, {.strict = options->strict});
    if (!options->execFile.empty()) return runner.runFile(options->execFile);
    return runner.runStream(std::cin);
}
