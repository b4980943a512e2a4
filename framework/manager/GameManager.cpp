/*
 * Creates the game-wide manager on first use, together with the fader and ad objects, and passes
 * game events to the level's controller. Screens subscribe to OnGameInitialized and then call
 * InitializeGame, which loads the save if needed. ObjectiveComplete, GameLoose and SwitchPlayer
 * reach the scene through Controller, which finds and caches the hooks.
 */
#include "framework/manager/GameManager.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "framework/audio/PB_SFXController.h"
#include "framework/core/PBSettings.h"
#include "framework/core/SharedUtils.h"
#include "framework/manager/FadeSystem.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"
#include "mediation/AdHarbor.h"

GameManager& GameManager::Instance() {
    if (!instance_) {
        // Only a fully built manager becomes the instance, so a first use from inside the
        // creation step cannot see a half-made one.
        std::unique_ptr<GameManager> made(new GameManager());
        made->CreateFrameworkObjects();
        instance_ = std::move(made);
    }
    return *instance_;
}

bool GameManager::HasInstance() { return instance_ != nullptr; }

void GameManager::ResetInstance() { instance_.reset(); }

void GameManager::CreateFrameworkObjects() {
    PBSettings::OverrideSharedData();
    // Without an engine only the settings are applied and no objects are made.
    if (!engine::Engine::exists()) return;
    // Templates come first because FadeSystem instantiates one of them in its awake.
    FadeSystem::RegisterTemplates();
    engine::GameObject::create("FadeSystem")->addComponent<FadeSystem>();
    if (!engine::SceneManager::get().findObjectOfType<AdHarbor>(true))
        engine::GameObject::create("AdHarbor")->addComponent<AdHarbor>();
}

void GameManager::InitializeGame() {
    // The save is loaded only when none exists, but the event is raised on each call, so every new
    // screen gets its own start signal.
    if (!SaveData::Instance) {
        SaveData::CreateInstance();
        PB_SaveSystem::LoadProgress();
    }
    if (OnGameInitialized.hasSubscribers()) OnGameInitialized.raise();
}

void GameManager::InitializeGC() {
    GC.reset();
    if (!engine::Engine::exists()) return;
    engine::Handle<engine::GameObject> tagged = engine::SceneManager::get().findWithTag("GameController");
    if (!tagged) return;
    // The first component on the tagged object that implements the hooks is used; if there is
    // none, GC stays empty.
    for (const auto& c : tagged->components())
        if (dynamic_cast<GameControllerHooks*>(c.get())) {
            GC = engine::Handle<engine::Component>(c.get());
            return;
        }
}

bool GameManager::IsSFXControllerAvailable() { return PB_SFXController::Instance() != nullptr; }

GameControllerHooks* GameManager::Controller() {
    // An empty handle triggers a new search, and the result can still be null, so callers test it.
    if (!GC) InitializeGC();
    auto* hooks = dynamic_cast<GameControllerHooks*>(GC.get());
    if (!hooks) SharedUtils::ShowWarning_PB("No level controller in the scene (tag \"GameController\")");
    return hooks;
}

void GameManager::ObjectiveComplete() {
    if (Objectives < 0) return;
    // A count of 2 drops to 1 and 0 stays 0, with the level status checked each time; a negative
    // count skips the check altogether.
    if (Objectives >= 1) --Objectives;
    if (GameControllerHooks* gc = Controller()) gc->CheckLevelStatus(0);
}

void GameManager::GameLoose(int32_t reasonIndex) {
    if (CurrentGameState == GameState::GameLoose) {
        engine::Log::warning("Game loose is being called multiple times !");
        return;
    }
    // Set before the controller is told, so a repeated call made from CheckLevelStatus ends at the
    // warning above.
    CurrentGameState = GameState::GameLoose;
    if (GameControllerHooks* gc = Controller()) gc->CheckLevelStatus(reasonIndex);
}

void GameManager::SwitchPlayer(int32_t index, bool active) {
    if (GameControllerHooks* gc = Controller()) gc->SwitchPlayer(index, active);
}
