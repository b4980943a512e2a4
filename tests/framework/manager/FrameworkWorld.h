#pragma once
// A fresh game world for framework tests: an engine on a manual clock, a temporary data folder
// for the save file and preferences, and every process-wide framework state set back, so each
// test starts as the game does on its first run. Assets are the repository's own.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/native/NativeServices.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Preferences.h"
#include "engine/time/Time.h"
#include "framework/audio/PB_GameSettings.h"
#include "framework/core/PBSettings.h"
#include "framework/manager/GameManager.h"
#include "framework/save/SaveData.h"

namespace hr_test {

class FrameworkWorld {
public:
    explicit FrameworkWorld(const std::filesystem::path& dataFolder = {}) {
        if (dataFolder.empty()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "hr_framework_XXXXXX").string();
            if (char* made = ::mkdtemp(pattern.data())) folder_ = made;
            owned_ = true;
        } else {
            folder_ = dataFolder;
        }
        engine::DataFolder::setPath(folder_);
        engine::Preferences::reload();
        Forget();
        engine_ = std::make_unique<engine::Engine>();
    }
    ~FrameworkWorld() {
        engine_.reset();
        Forget();
        if (owned_) {
            std::error_code ec;
            std::filesystem::remove_all(folder_, ec);
        }
    }
    FrameworkWorld(const FrameworkWorld&) = delete;
    FrameworkWorld& operator=(const FrameworkWorld&) = delete;

    engine::Engine& engine() { return *engine_; }
    engine::SceneManager& scenes() { return engine_->scenes(); }
    const std::filesystem::path& folder() const { return folder_; }
    /// Keeps the folder after this world ends (for a second "start" of the game on it).
    void keepFolder() { owned_ = false; }

    /// Loads `name` and runs the frame that applies it.
    void load(const std::string& name) {
        scenes().loadScene(name);
        engine_->step(1.0 / 60);
    }
    bool inScene(const std::string& name) {
        engine::Scene* s = scenes().activeScene();
        return s && s->name() == name;
    }

private:
    static void Forget() {
        GameManager::ResetInstance();
        SaveData::Instance.reset();
        PBSettings::ResetInstance();
        PB_GameSettings::OnGameSettingsClosed.clear();
        engine::NativeServices::reset();
    }
    std::filesystem::path folder_;
    bool owned_ = false;
    std::unique_ptr<engine::Engine> engine_;
};

} // namespace hr_test
