/*
 * Drives one gameplay scene from setup to the load of the next. awake subscribes to the
 * GameManager, whose event runs InitializeController; that picks level and player, places the
 * characters and activates the level or the survival room. From then on progress flows through the
 * manager's Objectives counter and CurrentGameState: this code writes the counter at activation,
 * and CheckLevelStatus reads both to choose between next objective, loss and win. Either ending
 * starts LevelStatusVerified, which shows the panels, and the Load methods leave the scene. Level
 * and player numbers count from 1, while PlayerIndex and the vectors count from 0.
 */
#include "framework/levels/PB_GameController.h"

#include <cstdio>
#include <utility>

#include "engine/audio/AudioListener.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/routines/Waits.h"
#include "engine/time/Time.h"
#include "framework/ads/AdsManager.h"
#include "framework/audio/PB_GameSettings.h"
#include "framework/audio/PB_SFXController.h"
#include "framework/core/PBSettings.h"
#include "framework/core/SharedUtils.h"
#include "framework/manager/FadeSystem.h"
#include "framework/manager/GameManager.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"

using engine::GameObject;
using engine::Handle;

namespace {

// An empty handle is skipped, so panels, markers and level objects that a scene leaves unassigned
// need no check at the call sites.
void show(const Handle<GameObject>& o, bool on) {
    if (o) o->setActive(on);
}

// Pads both parts to two digits, so 5 and 7 give "05:07". The buffer has room for two full-length
// negative int32_t values, so the text is not cut.
std::string twoDigits(int32_t minutes, int32_t seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes, seconds);
    return buf;
}

// Alpha alone would only hide the group. Interaction and raycast blocking go off with it, so that
// invisible controls neither react nor swallow touches meant for something beneath them.
void setControls(const PlayerAttributesGameplay& p, bool on) {
    if (engine::CanvasGroup* g = p.PlayerControls.get()) {
        g->setAlpha(on ? 1.0f : 0.0f);
        g->setInteractable(on);
        g->setBlocksRaycasts(on);
    }
}

// Asks the manager before touching the singleton and gives nullptr when sound is not available,
// which is why each caller tests the result first.
PB_SFXController* sfx() { return GameManager::IsSFXControllerAvailable() ? PB_SFXController::Instance() : nullptr; }

} // namespace

PB_GameController* PB_GameController::Find() {
    if (!engine::Engine::exists()) return nullptr;
    return engine::SceneManager::get().findObjectOfType<PB_GameController>(true);
}

// An installed LevelEcho takes the text over completely and nothing is printed then. Without one,
// only a headless engine prints, and the flush lets a program reading the output see each line at
// once.
void PB_GameController::Echo(const std::string& text) {
    if (LevelEcho) {
        LevelEcho(text);
        return;
    }
    if (engine::Engine::exists() && engine::Engine::get().headless()) {
        std::fprintf(stdout, "[level] %s\n", text.c_str());
        std::fflush(stdout);
    }
}

void PB_GameController::awake() {
    gameObject().setTag("GameController");
    GameManager& gm = GameManager::Instance();
    // Subscribing comes before InitializeGame, so that the event still reaches this controller if
    // it is raised inside that call.
    subscription_ = gm.OnGameInitialized.subscribe([this] { InitializeController(); }, this);
    gm.InitializeGame();
}

void PB_GameController::start() {
    // Arriving through the loading screen, the gameplay music is already fading in; claiming the
    // menu music here would keep that music playing in the menus afterwards.
    if (GameManager::Instance().SessionStartScene == Scenes::GamePlay)
        if (PB_SFXController* s = sfx()) s->PlayMusicLoop(SoundType::MenusMusic);
    AdsManager::SceneLoadEvent("GamePlay");
}

void PB_GameController::onDestroy() {
    // InitializeController normally drops the subscription itself and sets the id to 0, so this
    // matters only when the object goes away before the game was initialized. HasInstance is asked
    // first so that teardown does not go through Instance() without a manager.
    if (subscription_ && GameManager::HasInstance()) GameManager::Instance().OnGameInitialized.unsubscribe(subscription_);
    subscription_ = 0;
}

bool PB_GameController::IsSurvivalMode() const { return GameManager::Instance().CurrentGameMode != GameMode::LevelMode; }

// Gives the data that the current mode plays on. Survival mode ignores currentLevel; otherwise a
// number outside 1 to Levels.size() gives nullptr, which callers must handle. The pointer leads
// into this object's own members, so it must not be kept across a change of Levels.
LevelData* PB_GameController::ModeLevel() {
    if (GameManager::Instance().CurrentGameMode == GameMode::SurvivalMode) return &SurvivalLevel;
    if (currentLevel < 1 || currentLevel > int32_t(Levels.size())) return nullptr;
    return &Levels[currentLevel - 1];
}

// The cast only lets the const accessor share the lookup in ModeLevel, which changes nothing.
const LevelData* PB_GameController::CurrentLevelData() const { return const_cast<PB_GameController*>(this)->ModeLevel(); }

const ObjectivesInfo* PB_GameController::ActiveObjective() const {
    if (!running_ || GameManager::Instance().CurrentGameMode != GameMode::LevelMode) return nullptr;
    const LevelData* level = CurrentLevelData();
    if (!level || CompletedObjectives < 0 || CompletedObjectives >= int32_t(level->Objectives.size())) return nullptr;
    // The number of completed objectives doubles as the index of the next one: with two done,
    // Objectives[2], the third, is active. Once all are done the range check above returns
    // nullptr.
    return &level->Objectives[CompletedObjectives];
}

void PB_GameController::InitializeController() {
    GameManager& gm = GameManager::Instance();
    // Setup must run once per scene, so the subscription is dropped before anything else. The zero
    // id then tells onDestroy that there is nothing left to remove.
    gm.OnGameInitialized.unsubscribe(subscription_);
    subscription_ = 0;
    gm.InitializeGC();
    InitializeScene();
    // The order matters from here: InitializeLevel settles currentLevel and currentPlayer,
    // InitializePlayers switches off all controls, and SpawnPlayers then places the chosen player
    // and enables its controls alone.
    InitializeLevel();
    InitializePlayers();
    SpawnPlayers();
    // When the session began directly in the gameplay scene, no menu has chosen a mode, so the
    // controller's own ModeType is used.
    if (gm.SessionStartScene == Scenes::GamePlay) gm.CurrentGameMode = ModeType;
    if (gm.CurrentGameMode == GameMode::LevelMode) {
        SetupCurrentLevel();
        ActivateCurrentLevel();
    } else if (gm.CurrentGameMode == GameMode::SurvivalMode) {
        ActivateSurvivalMode();
    }
    AdsManager::ShowBanner(PlacementNames::LevelComplete);
    AdsManager::LevelStartEvent(currentLevel);
    // Raised last, so that listeners find the objective counters, the timer and the running flag
    // already set.
    OnLevelActivated.raise();
}

void PB_GameController::InitializeScene() {
    // Time scale and audio pause are global and outlive a scene, so a scene left while paused
    // would otherwise start the next one frozen or silent.
    engine::Time::setTimeScale(PBSettings::GetDefaultTimeScale());
    GameManager::Instance().CurrentGameState = GameState::None;
    CurrentScene = Scenes::GamePlay;
    PlayableLevels = PBSettings::GetPlayableLevels();
    engine::AudioListener::setPause(false);
    for (auto* o : {&Interface.PauseScreen, &Interface.LevelBrief, &Interface.LevelFailed, &Interface.LevelComplete,
                    &Interface.GameComplete, &Interface.RewardsPanel, &Interface.GameTimer, &Interface.ReasonPanel})
        show(*o, false);
}

void PB_GameController::InitializeLevel() {
    DebugStartPlayer = false;
    if (Levels.empty()) {
        SharedUtils::ShowError_PB("You have not defined any levels in the editor!");
        return;
    }
    for (LevelData& l : Levels) show(l.LevelObject, false);
    show(SurvivalLevel.LevelObject, false);
    GameManager& gm = GameManager::Instance();
    // Turns the zero-based PlayerIndex of a level into the one-based player number: index 0
    // becomes player 1. The level is checked here because it has not been brought into range yet,
    // and an invalid one reads the first entry.
    auto primaryOf = [&](int32_t level) {
        const int32_t i = level >= 1 && level <= int32_t(Levels.size()) ? level - 1 : 0;
        return Levels[i].PrimaryPlayer.PlayerIndex + 1;
    };
    // The scene where the session began decides whose choice counts. Coming from player selection,
    // both level and player are the manager's; from the other menus the player is the level's
    // primary one; started directly in gameplay, StartLevel is used.
    switch (gm.SessionStartScene) {
    case Scenes::SplashScreen:
    case Scenes::LoadingScreen:
    case Scenes::MainMenu:
    case Scenes::LevelSelection:
        currentLevel = gm.CurrentLevel;
        currentPlayer = primaryOf(currentLevel);
        break;
    case Scenes::PlayerSelection:
        currentLevel = gm.CurrentLevel;
        currentPlayer = gm.CurrentPlayer;
        break;
    case Scenes::GamePlay:
        currentLevel = StartLevel;
        currentPlayer = primaryOf(currentLevel);
        break;
    }
    // A level number from an old save or a shorter catalogue must not index past the levels.
    if (currentLevel < 1 || currentLevel > int32_t(Levels.size())) {
        SharedUtils::ShowError_PB("Level " + std::to_string(currentLevel) + " is not defined; playing level " +
                                  std::to_string(Levels.size()) + " instead");
        // With ten levels, a stored 12 becomes 10 and a stored 0 becomes 1. Levels is known not to
        // be empty here because of the early return above.
        currentLevel = currentLevel < 1 ? 1 : int32_t(Levels.size());
    }
    // The corrected number goes back to the manager, since LoadNextLevel counts up from the
    // manager's value and not from currentLevel.
    gm.CurrentLevel = currentLevel;
    StartLevel = currentLevel;
    StartPlayer = currentPlayer;
}

void PB_GameController::InitializePlayers() {
    if (Players.empty()) {
        SharedUtils::ShowError_PB("No Players have been assigned in the inspector !");
        return;
    }
    for (const PlayerAttributesGameplay& p : Players) {
        if (DeactivateOnStart) show(p.PlayerObject, false);
        // Controls go off for every player whatever DeactivateOnStart says; SwitchControls later
        // turns on those of the current player only.
        setControls(p, false);
    }
}

void PB_GameController::SpawnPlayers() {
    if (Players.empty()) return;
    if (currentPlayer < 1 || currentPlayer > int32_t(Players.size())) {
        SharedUtils::ShowError_PB("Player->" + std::to_string(currentPlayer) + " has not been assigned in the inspector !");
        return;
    }
    LevelData* level = ModeLevel();
    if (!level) return;
    // The spawn point comes from the level of the current mode, but the primary index comes from
    // the numbered level whenever currentLevel is valid.
    const LevelData* current = currentLevel >= 1 && currentLevel <= int32_t(Levels.size()) ? &Levels[currentLevel - 1] : level;
    const int32_t primary = current->PrimaryPlayer.PlayerIndex;
    if (primary >= 0 && primary < int32_t(Players.size())) {
        // The player is moved before SwitchPlayer activates it, so it does not appear at its old
        // place first.
        SetObjectPosition(Players[currentPlayer - 1].PlayerObject, level->PrimaryPlayer.SpawnPoint);
        SwitchPlayer(currentPlayer, true);
    }
    if (!level->EnableSecondaryPlayers) return;
    if (level->SecondaryPlayers.empty()) {
        SharedUtils::ShowWarning_PB("You have not specified any secondary players for Level->" + std::to_string(currentLevel));
        return;
    }
    // Secondary players are only moved to their spawn points; their active state and controls stay
    // as they are. A bad index or one equal to the primary is reported and skipped, and the rest
    // are still placed.
    for (const PlayerSpawn& s : level->SecondaryPlayers) {
        if (s.PlayerIndex == primary)
            SharedUtils::ShowError_PB("Secondary player at Index->" + std::to_string(s.PlayerIndex) +
                                      " already specified as primary !");
        else if (s.PlayerIndex < 0 || s.PlayerIndex >= int32_t(Players.size()))
            SharedUtils::ShowError_PB("Player at Index->" + std::to_string(s.PlayerIndex) +
                                      " has not been assigned in the inspector !");
        else SetObjectPosition(Players[s.PlayerIndex].PlayerObject, s.SpawnPoint);
    }
}

void PB_GameController::SwitchPlayer(int32_t PlayerIndex, bool DisableCurrentPlayer) {
    if (PlayerIndex >= 1 && PlayerIndex <= int32_t(Players.size())) {
        // This has to come before ActivatePlayer, which overwrites MainPlayer with the new
        // character. Switching to the player already in use turns it off here and on again below.
        if (MainPlayer && DisableCurrentPlayer) MainPlayer->setActive(false);
        currentPlayer = PlayerIndex;
        SwitchControls();
        ActivatePlayer(PlayerIndex);
    } else {
        SharedUtils::ShowError_PB("Player at index-> " + std::to_string(PlayerIndex) + " does not exist !");
    }
}

void PB_GameController::SwitchControls() {
    // Clearing all controls first keeps at most one player's controls enabled, whichever player
    // had them before.
    for (const PlayerAttributesGameplay& p : Players) setControls(p, false);
    if (currentPlayer < 1 || currentPlayer > int32_t(Players.size())) return;
    show(Players[currentPlayer - 1].PlayerObject, true);
    setControls(Players[currentPlayer - 1], true);
}

// Has no range check of its own: PlayerIndex must lie between 1 and Players.size(), as
// SwitchPlayer makes sure before calling.
void PB_GameController::ActivatePlayer(int32_t PlayerIndex) {
    MainPlayer = Players[PlayerIndex - 1].PlayerObject;
    show(MainPlayer, true);
}

void PB_GameController::DeactivatePlayer(int32_t, bool isActive) {
    if (isActive) show(MainPlayer, false);
}

// Copies position and rotation but not scale. If either handle is empty the object stays where it
// is.
void PB_GameController::SetObjectPosition(Handle<GameObject> Object, Handle<GameObject> Position) {
    if (!Object || !Position) return;
    Object->transform().setPosition(Position->transform().position());
    Object->transform().setRotation(Position->transform().rotation());
}

void PB_GameController::SetupCurrentLevel() {
    LevelData* level = ModeLevel();
    if (!level) return;
    for (std::size_t i = 0; i < level->Objectives.size(); ++i) {
        // All markers start hidden, because ActivateObjective reveals them one at a time.
        show(level->Objectives[i].ObjectiveMarker, false);
        if (level->Objectives[i].Instruction.empty())
            SharedUtils::ShowWarning_PB("Please write insctruction for Level->" + std::to_string(currentLevel) + " Objective->" +
                                        std::to_string(i + 1) + " in the inspector !");
    }
    // Missing objectives, instructions or rewards are only reported; setup goes on and the level
    // still starts.
    if (level->Objectives.empty()) SharedUtils::ShowError_PB("No Objectives have been defined in the inspector !");
    for (const ItemSpawner& item : level->Items) SetObjectPosition(item.Item, item.SpawnPoint);
    if (level->EnableRewards && level->LevelRewards.empty())
        SharedUtils::ShowError_PB("No Rewards have been defined in the inspector !");
}

void PB_GameController::ActivateCurrentLevel() {
    for (std::size_t i = 0; i < Levels.size(); ++i) {
        if (int32_t(i) + 1 == currentLevel) show(Levels[i].LevelObject, true);
        else if (Levels[i].LevelObject) GameObject::destroy(Levels[i].LevelObject);
        // This covers the played level's spawn point too, so SpawnPlayers must already have copied
        // its position. Run earlier, this would leave the primary player without a place to start.
        if (GameObject* spawn = Levels[i].PrimaryPlayer.SpawnPoint.get())
            if (Handle<GameObject> parent = spawn->parent()) GameObject::destroy(parent);
    }
    LevelData* level = ModeLevel();
    if (!level) return;
    // The manager gets the same count as the controller, because CheckLevelStatus later reads the
    // manager's value to see whether objectives remain.
    TotalObjectives = RemainingObjectives = int32_t(level->Objectives.size());
    CompletedObjectives = 0;
    GameManager::Instance().Objectives = TotalObjectives;
    LevelTime = level->Seconds + level->Minutes * 60;
    running_ = true;
    ended_ = false;
    lost_ = false;
    Echo("Level " + std::to_string(currentLevel) + " \"" + level->LevelName + "\" started");
    if (!level->LevelBrief.empty()) Echo("Brief: " + level->LevelBrief);
    if (level->EnableTimer) {
        show(Interface.GameTimer, true);
        minutes = level->Minutes;
        seconds = level->Seconds;
        currentTime = twoDigits(minutes, seconds);
        if (Interface.TimerText) Interface.TimerText->setText(currentTime);
        Echo("Timer " + currentTime);
        // The zero delay means the first tick does not wait a full second. LevelStatusVerified and
        // BeginSceneLoad cancel the timer by this name, so the strings must stay the same.
        invokeRepeating("GameTimer", 0, 1, [this] { GameTimer(); });
    } else {
        show(Interface.GameTimer, false);
    }
    if (!level->Objectives.empty()) ActivateObjective();
}

void PB_GameController::ActivateSurvivalMode() {
    // With reasons off, CheckLevelStatus leaves the reason panel hidden when a survival run is
    // lost.
    EnableReason = false;
    if (Interface.ObjectiveText)
        if (Handle<GameObject> parent = Interface.ObjectiveText->gameObject().parent()) parent->setActive(false);
    TotalObjectives = RemainingObjectives = int32_t(SurvivalLevel.Objectives.size());
    CompletedObjectives = 0;
    GameManager::Instance().Objectives = TotalObjectives;
    LevelTime = SurvivalLevel.Seconds + SurvivalLevel.Minutes * 60;
    running_ = true;
    ended_ = false;
    lost_ = false;
    if (SurvivalLevel.EnableTimer) {
        show(Interface.GameTimer, true);
        minutes = SurvivalLevel.Minutes;
        seconds = SurvivalLevel.Seconds;
        currentTime = twoDigits(minutes, seconds);
        if (Interface.TimerText) Interface.TimerText->setText(currentTime);
        invokeRepeating("GameTimer", 0, 1, [this] { GameTimer(); });
    } else {
        show(Interface.GameTimer, false);
    }
}

// Moves the markers on by one step, using ObjectiveMarkerCount as the number of objectives already
// announced. With three objectives, the first call sees 0 and shows marker 0; after one completion
// it sees 1, hides marker 0 and shows marker 1; after the last it sees 3, hides marker 2 and
// returns. ObjectiveInstruction raises the count.
void PB_GameController::ActivateObjective() {
    LevelData* level = ModeLevel();
    if (!level) return;
    const int32_t m = ObjectiveMarkerCount;
    const int32_t n = int32_t(level->Objectives.size());
    if (m == 0) {
        if (n > 0) show(level->Objectives[0].ObjectiveMarker, true);
        if (n > 0) ObjectiveInstruction();
        return;
    }
    if (m - 1 < n) show(level->Objectives[m - 1].ObjectiveMarker, false);
    if (m >= n) return;
    show(level->Objectives[m].ObjectiveMarker, true);
    ObjectiveInstruction();
}

void PB_GameController::ObjectiveInstruction() {
    LevelData* level = ModeLevel();
    if (!level || ObjectiveMarkerCount >= int32_t(level->Objectives.size())) return;
    const std::string& text = level->Objectives[ObjectiveMarkerCount].Instruction;
    if (Interface.ObjectiveText) Interface.ObjectiveText->setText(text);
    // The count goes up after the text was read by index and before the echo, so objective 0 is
    // announced as "1/3".
    ++ObjectiveMarkerCount;
    Echo("Objective " + std::to_string(ObjectiveMarkerCount) + "/" + std::to_string(level->Objectives.size()) + ": " + text);
    // The briefing opens only with the first objective and freezes the game; HideLevelBrief
    // restores the time scale and marks the game as resumed.
    if (EnableBriefing && CompletedObjectives == 0) {
        if (Interface.BriefingText) Interface.BriefingText->setText(level->LevelBrief);
        show(Interface.LevelBrief, true);
        engine::Time::setTimeScale(PBSettings::GetPauseTimeScale());
        GameManager::Instance().CurrentGameState = GameState::GamePaused;
    }
}

void PB_GameController::GameTimer() {
    GameManager& gm = GameManager::Instance();
    // Time runs down only while objectives remain and the level is not lost, so the time left at a
    // win stays fixed for the rewards.
    if (LevelTime >= 0 && gm.CurrentGameState != GameState::GameLoose && gm.Objectives >= 1) LevelTime -= 1;
    // Splits the seconds for display: 75 gives 1 and 15, shown as "01:15".
    minutes = LevelTime / 60;
    seconds = LevelTime % 60;
    currentTime = twoDigits(minutes, seconds);
    if (Interface.TimerText) Interface.TimerText->setText(currentTime);
    if (LevelTime >= 1 && LevelTime <= 15) {
        if (Interface.TimerText) Interface.TimerText->setColor(engine::Color(1, 0, 0, 1));
        if (PB_SFXController* s = sfx()) s->PlaySingleSFX(SoundType::CountDown);
        // The text events are sparser than the display: at 15, 10 and 5 seconds, and above that at
        // multiples of 30.
        if (LevelTime % 5 == 0) Echo("Timer " + currentTime);
    } else if (LevelTime > 0 && LevelTime % 30 == 0) {
        Echo("Timer " + currentTime);
    }
    if (LevelTime == 0 && gm.CurrentGameState != GameState::GameLoose && gm.Objectives >= 1) {
        Echo("Timer 00:00: time is up");
        // Running out of time is a success in survival mode and a loss in level mode. The loss
        // passes reason 0, so the first entry of Reasons must describe a timeout.
        if (gm.CurrentGameMode == GameMode::SurvivalMode) gm.ObjectiveComplete();
        else if (gm.CurrentGameMode == GameMode::LevelMode) gm.GameLoose(0);
    }
}

void PB_GameController::CheckLevelStatus(int32_t ReasonIndex) {
    LevelData* level = ModeLevel();
    GameManager& gm = GameManager::Instance();
    // A level decides once: a late report must not pay its rewards again or turn a win into a loss.
    if (ended_) {
        SharedUtils::ShowWarning_PB("Level " + std::to_string(currentLevel) + " has already ended");
        return;
    }
    if (level && CompletedObjectives != TotalObjectives) {
        if (CompletedObjectives >= 0 && CompletedObjectives < int32_t(level->Objectives.size())) {
            const ObjectivesInfo& o = level->Objectives[CompletedObjectives];
            if (gm.CurrentGameState != GameState::GameLoose)
                Echo("Objective " + std::to_string(CompletedObjectives + 1) + " done: " + o.Instruction);
            // The callback runs before CompletedObjectives goes up, so ActiveObjective still names
            // the objective being completed while it runs.
            if (o.OnObjectiveComplete) o.OnObjectiveComplete();
        }
        CompletedObjectives += 1;
    }
    if (gm.CurrentGameState == GameState::GameLoose) {
        running_ = false;
        // Set before the result routine is started, so that any later report stops at the check at
        // the top.
        ended_ = true;
        lost_ = true;
        if (EnableReason) SetGameOverReason(ReasonIndex);
        const std::string why = ReasonIndex >= 0 && ReasonIndex < int32_t(Reasons.size()) ? Reasons[ReasonIndex].Reason : "";
        Echo("Level " + std::to_string(currentLevel) + " failed" + (why.empty() ? "" : ": " + why));
        if (PB_SFXController* s = sfx()) {
            s->StopMusicLoop();
            s->PlaySingleSFX(SoundType::LevelFailed);
        }
        startRoutine(LevelStatusVerified());
        return;
    }
    if (gm.Objectives >= 1) {
        RemainingObjectives = gm.Objectives;
        // Hides the finished objective's marker and announces the next one.
        if (level && !level->Objectives.empty()) ActivateObjective();
        else SharedUtils::ShowWarning_PB("No Objectives have been defined in the inspector !");
        return;
    }
    if (gm.Objectives != 0) return;
    RemainingObjectives = gm.Objectives;
    // No objective is left at this point, so the call only hides the last marker.
    if (level && !level->Objectives.empty()) ActivateObjective();
    else SharedUtils::ShowWarning_PB("No Objectives have been defined in the inspector !");
    running_ = false;
    ended_ = true;
    Echo("Level " + std::to_string(currentLevel) + " complete with " + currentTime + " left");
    // Rewards are added to the save data before the result routine starts, because UpdateLevel in
    // that routine writes them to disk together with the progress.
    if (level && level->EnableRewards) GiveRewards();
    if (PB_SFXController* s = sfx()) {
        s->StopMusicLoop();
        s->PlaySingleSFX(SoundType::LevelComplete);
    }
    startRoutine(LevelStatusVerified());
}

void PB_GameController::SetGameOverReason(int32_t reasonIndex) {
    if (reasonIndex >= 0 && reasonIndex < int32_t(Reasons.size())) {
        if (Interface.ReasonIcon) Interface.ReasonIcon->setSpriteName(Reasons[reasonIndex].Icon);
        if (Interface.ReasonText) Interface.ReasonText->setText(Reasons[reasonIndex].Reason);
        show(Interface.ReasonPanel, true);
    } else {
        SharedUtils::ShowError_PB("Game over reason for index " + std::to_string(reasonIndex) + " does not exist !");
    }
}

engine::Routine PB_GameController::LevelStatusVerified() {
    // The timer must stop before the waits below, or it would keep ticking behind the result
    // panels.
    cancelInvoke("GameTimer");
    // Mode and outcome are copied before the first wait, so the whole routine works from the
    // values that held when the level ended.
    const GameMode mode = GameManager::Instance().CurrentGameMode;
    const bool lost = lost_;
    // The result tail: in level mode the rewards panel, in survival mode the complete panel.
    bool survivalTail = false;
    if (lost) {
        co_await engine::WaitSeconds{GameLooseDelay};
        show(Interface.LevelFailed, true);
        AdsManager::LevelFailedEvent(currentLevel);
        co_await engine::WaitSeconds{1};
        AdsManager::ShowAds(PlacementNames::LevelFailed);
    } else {
        // Progress is saved ahead of the delay, so leaving during the wait does not lose the win.
        UpdateLevel();
        co_await engine::WaitSeconds{GameWinDelay};
        // With PlayableLevels at 10, winning level 10 shows the game-complete panel and winning
        // level 9 the ordinary one.
        if (currentLevel == PlayableLevels) {
            show(Interface.GameComplete, true);
            Echo("Game complete: every level is done");
        } else {
            show(Interface.LevelComplete, true);
        }
        AdsManager::LevelCompletedEvent(currentLevel);
        co_await engine::WaitSeconds{1};
        AdsManager::ShowAds(PlacementNames::LevelComplete);
    }
    if (mode == GameMode::LevelMode) {
        const LevelData* level = ModeLevel();
        show(Interface.RewardsPanel, level && level->EnableRewards && !lost);
        co_await engine::WaitSeconds{0.5f};
    } else if (mode == GameMode::SurvivalMode) {
        survivalTail = true;
        show(Interface.GameComplete, false);
        show(Interface.LevelComplete, true);
        co_await engine::WaitSeconds{1};
    } else {
        co_await engine::WaitSeconds{0.5f};
    }
    if (survivalTail) {
        AdsManager::ShowAds(PlacementNames::LevelComplete);
        show(Interface.RewardsPanel, SurvivalLevel.EnableRewards);
        co_await engine::WaitSeconds{0.5f};
    }
    // The freeze is the last step, after all the waits of this routine. BeginSceneLoad lifts it
    // again when a button leaves the scene.
    engine::Time::setTimeScale(PBSettings::GetPauseTimeScale());
}

void PB_GameController::UpdateLevel() {
    // Only a win on the furthest unlocked level moves progress: with 7 saved, winning 7 stores 8,
    // while replaying 3 leaves 7. The save below runs in both cases, since a replay can also earn
    // rewards.
    if (SaveData::Instance && currentLevel == SaveData::Instance->Level) SaveData::Instance->Level = currentLevel + 1;
    PB_SaveSystem::SaveProgress();
}

void PB_GameController::GiveRewards() {
    const bool survival = GameManager::Instance().CurrentGameMode == GameMode::SurvivalMode;
    LevelData* level = ModeLevel();
    if (!level || level->LevelRewards.empty()) {
        SharedUtils::ShowError_PB(
            survival ? std::string("No rewards have been defined in the inspector for Survival Level !")
                     : "No rewards have been defined in the inspector for Level: " + std::to_string(currentLevel) + " !");
        return;
    }
    for (std::size_t j = 0; j < level->LevelRewards.size(); ++j) {
        Rewardamount = CalculateRewardAmount(int32_t(j));
        // The text lists may be shorter than the reward list; a reward without a slot is still
        // saved and echoed, just not shown.
        if (j < Interface.RewardsText.size() && Interface.RewardsText[j])
            Interface.RewardsText[j]->setText(std::to_string(Rewardamount));
        SaveRewards(level->LevelRewards[j].RewardType, Rewardamount);
        const std::string type(EnumName(level->LevelRewards[j].RewardType));
        if (j < Interface.RewardsCaption.size() && Interface.RewardsCaption[j]) {
            // A currency without an entry in RewardWords is captioned with its enum name.
            auto words = Interface.RewardWords.find(type);
            Interface.RewardsCaption[j]->setText(words != Interface.RewardWords.end() ? words->second : type);
        }
        SharedUtils::ShowMessage_PB("Reward # " + std::to_string(j) + "-> " + std::to_string(Rewardamount) + " " + type);
        Echo("Reward " + std::to_string(Rewardamount) + " " + type + " (" + std::to_string(int32_t(TimePerct)) +
             "% of the time left)");
    }
}

// Picks the amount by the share of time left. With 45 of 120 seconds left, TimePerct is 37.5 and p
// is 37, so a condition from 25 to 50 matches. Both bounds are inclusive, and when several
// conditions match, the last one in the list wins.
int32_t PB_GameController::CalculateRewardAmount(int32_t index) {
    LevelData* level = ModeLevel();
    if (!level || index < 0 || index >= int32_t(level->LevelRewards.size())) return reward;
    const int32_t total = level->Minutes * 60 + level->Seconds;
    // A level without a set time counts as 0 percent, which also avoids dividing by zero.
    TimePerct = total == 0 ? 0.0f : 100.0f * float(LevelTime) / float(total);
    const int32_t p = int32_t(TimePerct);
    for (const RewardInfo& c : level->LevelRewards[index].RewardConditions)
        if (c.MinMaxTime.x <= float(p) && float(p) <= c.MinMaxTime.y) reward = c.RewardAmount;
    return reward;
}

void PB_GameController::SaveRewards(CurrencyTypes RewardType, int32_t rewardAmount) {
    if (!SaveData::Instance) return;
    // Written to disk by UpdateLevel, which follows on every win.
    if (RewardType == CurrencyTypes::Coins) SaveData::Instance->Dollars += float(rewardAmount);
    else if (RewardType == CurrencyTypes::Gems) SaveData::Instance->Gems += rewardAmount;
}

void PB_GameController::ButtonPressedSFX() {
    if (PB_SFXController* s = sfx()) s->PlaySingleSFX(SoundType::ButtonPressed);
}

void PB_GameController::PauseGame() {
    ButtonPressedSFX();
    AdsManager::ShowAds(PlacementNames::PauseScreen);
    AdsManager::ShowBanner(PlacementNames::MainMenu);
    AdsManager::ShowMRECBanner();
    GameManager::Instance().CurrentGameState = GameState::GamePaused;
    show(Interface.PauseScreen, true);
    if (PB_SFXController* s = sfx()) s->PauseMusicLoop();
    engine::Time::setTimeScale(PBSettings::GetPauseTimeScale());
}

void PB_GameController::ResumeGame() {
    engine::Time::setTimeScale(PBSettings::GetDefaultTimeScale());
    ButtonPressedSFX();
    AdsManager::HideMRECBanner();
    GameManager::Instance().CurrentGameState = GameState::GameResumed;
    if (PB_SFXController* s = sfx()) s->ResumMusicLoop();
    show(Interface.PauseScreen, false);
}

// Undoes the freeze from ObjectiveInstruction; until this is called the level stays paused behind
// its brief.
void PB_GameController::HideLevelBrief() {
    engine::Time::setTimeScale(PBSettings::GetDefaultTimeScale());
    ButtonPressedSFX();
    GameManager::Instance().CurrentGameState = GameState::GameResumed;
    show(Interface.LevelBrief, false);
}

void PB_GameController::OpenSettings() {
    PB_GameSettings* settings = PB_GameSettings::Instance();
    if (!settings || !settings->isActiveAndEnabled()) {
        SharedUtils::ShowMessage_PB("PB_GameSettings is not present in the scene or it is disabled: OpenSettings()");
        return;
    }
    if (PB_SFXController* s = sfx()) s->PauseMusicLoop();
    GameManager::Instance().CurrentGameState = GameState::GamePaused;
    // The callback list is static and can outlive this scene, so it holds a handle instead of a
    // bare pointer, and the callback does nothing once the controller is gone.
    Handle<PB_GameController> self(this);
    PB_GameSettings::OnGameSettingsClosed.push_back([self] {
        if (PB_GameController* c = self.get()) c->CloseSettings();
    });
    settings->OpenSettings(true);
}

void PB_GameController::CloseSettings() {
    if (PB_SFXController* s = sfx()) s->ResumMusicLoop();
    GameManager::Instance().CurrentGameState = GameState::GameResumed;
}

// Shared first step of every scene change. Stopping the routines keeps a pending result sequence
// from opening panels or freezing time again after the reset here, and StartLoadNextScene makes a
// second button press return early.
void PB_GameController::BeginSceneLoad() {
    stopAllRoutines();
    cancelInvoke("GameTimer");
    engine::Time::setTimeScale(PBSettings::GetDefaultTimeScale());
    ButtonPressedSFX();
    StartLoadNextScene = true;
}

void PB_GameController::LoadThrough(Scenes scene) {
    const std::string name(EnumName(scene));
    auto load = [](const std::string& n) {
        if (FadeSystem* fader = FadeSystem::Instance()) fader->LoadScene(n);
        else engine::SceneManager::get().loadScene(n);
    };
    if (EnableLoadingScreen) {
        // The loading screen is the scene loaded now; the real target is left in the manager as
        // NextSceneToLoad.
        GameManager::Instance().NextSceneToLoad = scene;
        load("LoadingScreen");
    } else {
        load(name);
    }
}

void PB_GameController::LoadCurrentLevel() {
    if (StartLoadNextScene) return;
    BeginSceneLoad();
    Echo("Retry level " + std::to_string(currentLevel));
    if (EnableLoadingScreen) {
        LoadThrough(CurrentScene);
    } else {
        engine::Scene* active = engine::SceneManager::get().activeScene();
        // Without a loading screen the active scene is reloaded under its own name, which may
        // differ from the enum's; the enum name serves only when no scene is active.
        const std::string name = active ? active->name() : std::string(EnumName(CurrentScene));
        if (FadeSystem* fader = FadeSystem::Instance()) fader->LoadScene(name);
        else engine::SceneManager::get().loadScene(name);
    }
}

void PB_GameController::LoadNextLevel() {
    if (StartLoadNextScene) return;
    BeginSceneLoad();
    GameManager& gm = GameManager::Instance();
    // Tells the next controller that it was reached by loading, so InitializeLevel takes the
    // manager's CurrentLevel instead of StartLevel and the mode is not replaced by ModeType.
    gm.SessionStartScene = Scenes::LoadingScreen;
    // With ten playable levels, level 9 leads on to 10, while level 10 and survival mode go back
    // to PreviousScene.
    if (gm.CurrentGameMode == GameMode::LevelMode && currentLevel < PlayableLevels) {
        gm.CurrentLevel += 1;
        Echo("Next level " + std::to_string(gm.CurrentLevel));
        LoadThrough(NextScene);
    } else if (gm.CurrentGameMode == GameMode::LevelMode || gm.CurrentGameMode == GameMode::SurvivalMode) {
        LoadThrough(PreviousScene);
    }
}

void PB_GameController::LoadPreviousLevel() {
    if (StartLoadNextScene) return;
    BeginSceneLoad();
    LoadThrough(PreviousScene);
}
