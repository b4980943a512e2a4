#pragma once
// Runs a level-based gameplay scene: picks the level and player, walks the player through the
// level's objectives one by one, counts down the optional level timer, decides win or loss, pays
// the time-based rewards, shows the result panels with their ads and loads the next, previous or
// same level. Survival mode plays the free room without objectives. The game reports progress
// through GameManager (ObjectiveComplete, GameLoose); the object carrying this controller is
// tagged "GameController" so the manager finds it.
//
// A pause menu calls PauseGame / ResumeGame, LoadCurrentLevel (restart) and LoadPreviousLevel
// (home); the result panels call LoadNextLevel, LoadCurrentLevel and LoadPreviousLevel.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/routines/Routine.h"
#include "framework/core/GameControllerHooks.h"
#include "framework/core/SharedEnums.h"
#include "framework/levels/GamePlayUI.h"
#include "framework/levels/LevelData.h"

class PB_GameController : public engine::Component, public GameControllerHooks {
public:
    /// Where level, objective, timer and reward events go as text. By default a headless game
    /// prints them as "[level] <text>" lines.
    inline static std::function<void(const std::string&)> LevelEcho;
    /// The controller of the loaded scenes, or nullptr.
    static PB_GameController* Find();

    Scenes PreviousScene = Scenes::MainMenu;
    Scenes NextScene = Scenes::GamePlay;
    bool EnableLoadingScreen = true;
    GameMode ModeType = GameMode::SurvivalMode;
    int32_t StartLevel = 1;
    bool DebugStartPlayer = false;
    int32_t StartPlayer = 1;
    int32_t LevelTime = 0;
    int32_t TotalObjectives = 0;
    int32_t CompletedObjectives = 0;
    int32_t RemainingObjectives = 0;
    GamePlayUI Interface;
    bool DeactivateOnStart = false;
    std::vector<PlayerAttributesGameplay> Players;
    bool EnableBriefing = true;
    std::vector<LevelData> Levels;
    bool EnableSurvivalBriefing = false;
    LevelData SurvivalLevel;
    bool EnableReason = true;
    std::vector<GameOverReason> Reasons;
    float GameWinDelay = 1;
    float GameLooseDelay = 1;
    int32_t RateCounter = 0;
    int32_t PlayableLevels = 10;
    int32_t currentLevel = 1;
    int32_t currentPlayer = 1;
    int32_t minutes = 0;
    int32_t seconds = 0;
    std::string currentTime;
    int32_t Rewardamount = 0;
    int32_t reward = 0;
    float TimePerct = 0;
    int32_t ObjectiveMarkerCount = 0;
    engine::Handle<engine::GameObject> MainPlayer;
    Scenes CurrentScene = Scenes::GamePlay;
    bool StartLoadNextScene = false;

    /// Raised once the level (or the survival room) is set up and running.
    engine::Event<> OnLevelActivated;

    // bound to scene buttons
    void PauseGame();
    void ResumeGame();
    void OpenSettings();
    void CloseSettings();
    void HideLevelBrief();
    void LoadCurrentLevel();
    void LoadNextLevel();
    void LoadPreviousLevel();
    void IncreaseTime() { LevelTime += 30; }
    void DeactivatePlayer(int32_t PlayerIndex, bool isActive);
    bool IsSurvivalMode() const;

    // used by GameManager
    void CheckLevelStatus(int32_t ReasonIndex) override;
    void SwitchPlayer(int32_t PlayerIndex, bool DisableCurrentPlayer) override;

    void InitializeController();
    void InitializeScene();
    void InitializeLevel();
    void InitializePlayers();
    void SpawnPlayers();
    void SetupCurrentLevel();
    void ActivateCurrentLevel();
    void ActivateSurvivalMode();
    void ActivatePlayer(int32_t PlayerIndex);
    void SwitchControls();
    void SetObjectPosition(engine::Handle<engine::GameObject> Object, engine::Handle<engine::GameObject> Position);
    void ActivateObjective();
    void ObjectiveInstruction();
    void GameTimer();
    void SetGameOverReason(int32_t reasonIndex);
    engine::Routine LevelStatusVerified();
    void GiveRewards();
    int32_t CalculateRewardAmount(int32_t index);
    void SaveRewards(CurrencyTypes RewardType, int32_t rewardAmount);
    void UpdateLevel();
    void ButtonPressedSFX();

    /// The level being played (the survival level in survival mode); nullptr without levels.
    const LevelData* CurrentLevelData() const;
    /// The objective waiting to be completed, or nullptr (none left, survival, level over).
    const ObjectivesInfo* ActiveObjective() const;
    /// True from activation until the level is won or lost.
    bool IsLevelRunning() const { return running_; }

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    static void Echo(const std::string& text);
    void LoadThrough(Scenes scene);
    void BeginSceneLoad();
    LevelData* ModeLevel();
    engine::Event<>::Id subscription_ = 0;
    bool running_ = false;
    bool ended_ = false;
    bool lost_ = false;
};
