#include "app/hashroom/Framework.h"

#include "engine/core/SceneManager.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"

namespace hashroom {

void startFramework() {
    // The save record is loaded once per process, before any scene needs it. Loading also clears
    // the temp files of saves a kill interrupted.
    if (!SaveData::Instance) {
        SaveData::CreateInstance();
        PB_SaveSystem::LoadProgress();
    }
}

void startAtSplash() { engine::SceneManager::get().loadScene("SplashScreen"); }

} // namespace hashroom
