#include "app/hashroom/Framework.h"

#include "engine/core/SceneManager.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace hashroom {

namespace {

// A save interrupted by a kill leaves its temp file beside the save; only one game runs on a
// data folder, so at start every such file is stale.
void removeStaleSaveTemps() {
    std::error_code ec;
    const std::string prefix = ".SavedGame.json.tmp";
    for (const auto& entry : std::filesystem::directory_iterator(engine::DataFolder::path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        std::error_code removeError;
        if (std::filesystem::remove(entry.path(), removeError))
            engine::Log::info("removed an interrupted save's temp file " + name);
    }
}

} // namespace

void startFramework() {
    // The save record is loaded once per process, before any scene needs it.
    if (!SaveData::Instance) {
        removeStaleSaveTemps();
        SaveData::CreateInstance();
        PB_SaveSystem::LoadProgress();
    }
}

} // namespace hashroom

namespace hashroom {
void startAtSplash() { engine::SceneManager::get().loadScene("SplashScreen"); }
} // namespace hashroom
