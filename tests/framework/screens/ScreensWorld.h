#pragma once
// The framework's three scenes on a fresh world, with a stand-in "GamePlay" scene (the room is
// another library's) that counts its loads.
#include <string>

#include "engine/core/SceneManager.h"
#include "framework/screens/FrameworkScenes.h"
#include "tests/framework/manager/FrameworkWorld.h"

namespace hr_test {

class ScreensWorld : public FrameworkWorld {
public:
    int gamePlayLoads = 0;
    int loadingScreenLoads = 0;
    ScreensWorld() {
        FrameworkScenes::Register(scenes());
        scenes().registerScene("GamePlay", [this](engine::Scene&) { ++gamePlayLoads; });
        scenes().registerScene("LoadingScreen", [this](engine::Scene& s) {
            ++loadingScreenLoads;
            FrameworkScenes::BuildLoadingScreen(s);
        });
    }
    /// Runs frames until scene `name` is active (at most `seconds` of real time).
    bool reach(const std::string& name, double seconds = 15) {
        return engine().runUntil([&] { return inScene(name); }, seconds);
    }
};

} // namespace hr_test
