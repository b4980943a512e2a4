/*
 * Starts the framework from the splash screen and then hands over to the next scene. start
 * subscribes and asks the game manager to initialise; the event leads to InitializeController,
 * which loads stored values, starts the timed hand-over and saves the player list. SplashRoutine
 * waits, then loads NextScene.
 */
#include "framework/screens/PB_SplashScreen.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/time/Time.h"
#include "framework/audio/PB_GameSettings.h"
#include "framework/audio/PB_SFXController.h"
#include "framework/core/PBSettings.h"
#include "framework/manager/FadeSystem.h"
#include "framework/manager/GameManager.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"

void PB_SplashScreen::start() {
    if (BrandLogo) BrandLogo->setTexture(PBSettings::GetBrandLogo());
    engine::Time::setTargetFrameRate(60);
    GameManager& gm = GameManager::Instance();
    // Subscribed before InitializeGame, so an event raised during that call is not missed. Passing
    // `this` as owner lets onDestroy drop the handler if the screen goes first.
    subscription_ = gm.OnGameInitialized.subscribe([this] { InitializeController(); }, this);
    gm.InitializeGame();
    if (GameManager::IsSFXControllerAvailable()) PB_SFXController::Instance()->PlaySingleSFX(SoundType::GameSplash);
}

void PB_SplashScreen::onDestroy() {
    if (GameManager::HasInstance()) GameManager::Instance().OnGameInitialized.unsubscribeAll(this);
}

void PB_SplashScreen::InitializeController() {
    if (PB_SFXController* sfx = PB_SFXController::Instance()) sfx->LoadDefaultVolumes();
    if (PB_GameSettings* settings = PB_GameSettings::Instance()) settings->LoadStoredValues();
    startRoutine(SplashRoutine());
    GameManager::Instance().OnGameInitialized.unsubscribe(subscription_);
    subscription_ = 0;
    // Filled before SaveProgress, so the added entries are part of what is saved.
    FillPlayers(PBSettings::GetTotalPlayers());
    PB_SaveSystem::SaveProgress();
}

// With a total of 3, an empty list becomes one unlocked and two locked entries; a list of one
// keeps its entry and gains two locked ones.
void PB_SplashScreen::FillPlayers(int32_t total) {
    if (!SaveData::Instance) return;
    std::vector<PlayerData>& players = SaveData::Instance->PlayersData;
    if (total <= 0 || std::cmp_greater_equal(players.size(), total)) return;
    if (players.empty()) players.emplace_back(true);
    while (std::cmp_less(players.size(), total)) players.emplace_back(false);
}

engine::Routine PB_SplashScreen::SplashRoutine() {
    co_await engine::WaitRealSeconds{WaitTime};
    GameManager::Instance().SessionStartScene = Scenes::SplashScreen;
    const std::string next(EnumName(NextScene));
    if (FadeSystem* fader = FadeSystem::Instance()) {
        fader->LoadScene(next);
    } else {
        engine::Log::warning("PB_SplashScreen: no FadeSystem; loading \"" + next + "\" without a fade");
        engine::SceneManager::get().loadScene(next);
    }
}
