#pragma once
// Loads GameManager::NextSceneToLoad in the background and shows its progress as a bar (or a
// spinner icon), shows the loading-screen ads, switches to gameplay music when the target is the
// gameplay scene, and lets the new scene in. The bar rises towards the load's progress until
// 0.8, then eases to full at five times the rate; the scene is let in once the bar is at 0.98 or
// more and the load has reached 0.9.
#include <memory>

#include "engine/core/AsyncLoad.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/routines/Routine.h"
#include "engine/ui/Image.h"
#include "framework/screens/ScreenSettings.h"

class PB_LoadingScreen : public engine::Component {
public:
    float DelayTime = 3;
    LoadingTypes LoadingType = LoadingTypes::Bar;
    engine::Handle<engine::GameObject> LoadingBar;
    engine::Handle<engine::Image> LoadingBarFill;
    engine::Handle<engine::GameObject> LoadingIcon;
    std::shared_ptr<engine::AsyncLoad> Async;
    bool LevelLoadComplete = false;

    /// The bar's fill after one frame of `frameTime` game seconds with the load at `progress`.
    static float NextFill(float fill, float progress, float frameTime);
    /// Whether a frame with this fill and progress starts the activation.
    static bool ShouldActivate(float fill, float progress, bool levelLoadComplete);

protected:
    void start() override;
    void update() override;

private:
    engine::Routine LoadRoutine();
    engine::Routine ActivateScene();
    float fill_ = 0; // the bar's fill, kept also when only the icon shows
};
