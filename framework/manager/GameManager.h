#pragma once
// The framework's process-wide game state: current level, player and mode, objectives left, the
// game state, and the hand-over between scenes. Created on first use; creating it applies the
// framework settings and creates the two objects that live for the rest of the process, the
// scene fader "FadeSystem" and the mediation controller "AdHarbor".
#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "framework/core/GameControllerHooks.h"
#include "framework/core/SharedEnums.h"

class GameManager {
public:
    /// The single instance, created on first use.
    static GameManager& Instance();
    static bool HasInstance();
    /// Forgets the instance so the next Instance() creates a fresh one (tests, tools).
    static void ResetInstance();

    /// Raised by InitializeGame.
    engine::Event<> OnGameInitialized;
    int32_t CurrentLevel = 1;
    int32_t CurrentPlayer = 1;
    int32_t Objectives = 1;
    Scenes SessionStartScene = Scenes::GamePlay;
    Scenes NextSceneToLoad = Scenes::SplashScreen;
    GameMode CurrentGameMode = GameMode::LevelMode;
    GameState CurrentGameState = GameState::None;
    /// The running scene's level controller (a component implementing GameControllerHooks).
    engine::Handle<engine::Component> GC;

    /// Loads the save record when none is loaded yet, then raises OnGameInitialized.
    void InitializeGame();
    /// GC = the controller on the object tagged "GameController" (empty when there is none).
    void InitializeGC();
    /// True when PB_SFXController has a live instance.
    static bool IsSFXControllerAvailable();

    void ObjectiveComplete();
    void GameLoose(int32_t reasonIndex);
    void SwitchPlayer(int32_t index, bool active);
    void PauseTimer() { CurrentGameState = GameState::GamePaused; }
    void ResumeTimer() { CurrentGameState = GameState::GameResumed; }

private:
    GameManager() = default;
    void CreateFrameworkObjects();
    // The controller, looked up again when GC is empty; nullptr (with a warning) when none.
    GameControllerHooks* Controller();

    inline static std::unique_ptr<GameManager> instance_;
};
