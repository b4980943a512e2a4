/*
 * Takes the loading screen from waiting to the new scene. After DelayTime, LoadRoutine starts the
 * load with activation held back; update then moves the fill each frame until ActivateScene may
 * let the scene in. Async links these steps, as update does nothing while it is empty, and
 * LevelLoadComplete keeps the activation from starting twice.
 */
#include "framework/screens/PB_LoadingScreen.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/time/Time.h"
#include "framework/ads/AdsManager.h"
#include "framework/audio/PB_SFXController.h"
#include "framework/manager/FadeSystem.h"
#include "framework/manager/GameManager.h"

// With progress 0.9 and a frame of 0.1 s, a fill of 0 becomes 0.09, and a fill of 0.9 becomes
// 0.95, half of what is left. The clamps keep a long frame from overshooting its goal.
float PB_LoadingScreen::NextFill(float fill, float progress, float frameTime) {
    if (fill < 0.8f) return fill + (progress - fill) * std::clamp(frameTime, 0.0f, 1.0f);
    if (fill < 1.0f) return fill + (1.0f - fill) * std::clamp(5.0f * frameTime, 0.0f, 1.0f);
    return fill;
}

bool PB_LoadingScreen::ShouldActivate(float fill, float progress, bool levelLoadComplete) {
    return fill >= 0.98f && progress >= 0.9f && !levelLoadComplete;
}

void PB_LoadingScreen::start() {
    if (LoadingBar) LoadingBar->setActive(false);
    if (LoadingIcon) LoadingIcon->setActive(false);
    fill_ = 0;
    if (LoadingBarFill) LoadingBarFill->setFillAmount(0);
    if (LoadingType == LoadingTypes::Icon) {
        if (LoadingIcon) LoadingIcon->setActive(true);
    } else if (LoadingBar) {
        LoadingBar->setActive(true);
    }
    startRoutine(LoadRoutine());
    AdsManager::ShowAds(PlacementNames::LoadingScreen);
    AdsManager::ShowMRECBanner();
    AdsManager::ShowBanner(PlacementNames::LoadingScreen);
}

engine::Routine PB_LoadingScreen::LoadRoutine() {
    co_await engine::WaitSeconds{DelayTime};
    const std::string target(EnumName(GameManager::Instance().NextSceneToLoad));
    // An unknown scene is refused with an error by the scene manager; this screen then stays.
    Async = engine::SceneManager::get().loadSceneAsync(target);
    if (Async) Async->setAllowSceneActivation(false);
}

void PB_LoadingScreen::update() {
    if (!Async || Async->isDone()) return;
    const float progress = Async->progress();
    // Taken before this frame's step: a long frame that jumps from below 0.8 to 0.98 or more does
    // not activate until the next frame.
    const bool easing = fill_ >= 0.8f;
    fill_ = NextFill(fill_, progress, engine::Time::deltaTime());
    if (LoadingBarFill) LoadingBarFill->setFillAmount(fill_);
    if (easing && ShouldActivate(fill_, progress, LevelLoadComplete)) {
        LevelLoadComplete = true;
        startRoutine(ActivateScene());
    }
}

engine::Routine PB_LoadingScreen::ActivateScene() {
    if (GameManager::Instance().NextSceneToLoad == Scenes::GamePlay && GameManager::IsSFXControllerAvailable()) {
        PB_SFXController* sfx = PB_SFXController::Instance();
        sfx->Initialized = false;
        // On the controller, which outlives this screen.
        sfx->startRoutine(sfx->FadeSwitchAudio(sfx->SoundFadeDuration, PB_SFXController::FadeType::Out, sfx->GamePlayMusic));
    }
    AdsManager::HideMRECBanner();
    // No scene name is passed because Async already holds the load; activation follows one second
    // later.
    if (FadeSystem* fader = FadeSystem::Instance()) fader->LoadScene(std::nullopt);
    co_await engine::WaitSeconds{1};
    if (Async) Async->setAllowSceneActivation(true);
    co_await engine::NextFrame{};
}
