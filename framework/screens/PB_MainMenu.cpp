/*
 * Runs the main menu, from its set-up to the operations behind its buttons. awake waits for the
 * game's initialization event, and InitializeController then hides what the platform, the project
 * stage or the options rule out. Both play buttons meet in Play, which stores the mode in
 * GameManager before LoadNextScene reads it back to choose the target. StartLoadNextScene is never
 * cleared here, so the first play request is final for this menu object.
 */
#include "framework/screens/PB_MainMenu.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/native/NativeServices.h"
#include "framework/ads/AdsManager.h"
#include "framework/audio/PB_GameSettings.h"
#include "framework/audio/PB_SFXController.h"
#include "framework/core/PBSettings.h"
#include "framework/core/SharedUtils.h"
#include "framework/manager/FadeSystem.h"
#include "framework/manager/GameManager.h"
#include "framework/save/PB_SaveSystem.h"
#include "framework/save/SaveData.h"
#include "framework/store/PB_StoreManager.h"
#include "mediation/AdHarbor.h"

namespace {

// Ignores an empty handle, so callers need no check for objects the scene left out.
void show(const engine::Handle<engine::GameObject>& o, bool visible) {
    if (o) o->setActive(visible);
}

// "Not" is matched anywhere in the text and with its capital: "Not set" counts as missing, "not
// set" does not. InitializeController uses the same test to hide the social buttons, so a button
// and its link agree.
bool linkMissing(const std::optional<std::string>& link) {
    return !link || link->empty() || link->find("Not") != std::string::npos;
}

void openLink(const std::optional<std::string>& link, const char* what) {
    if (linkMissing(link)) {
        SharedUtils::ShowWarning_PB(std::string("No ") + what + " address for this platform");
        return;
    }
    // linkMissing has already turned away an empty optional, so there is a value to dereference.
    engine::NativeServices::platform().openUrl(*link);
}

void loadThroughFader(Scenes scene) {
    const std::string name(EnumName(scene));
    if (FadeSystem* fader = FadeSystem::Instance()) {
        fader->LoadScene(name);
        return;
    }
    engine::Log::warning("PB_MainMenu: no FadeSystem; loading \"" + name + "\" without a fade");
    engine::SceneManager::get().loadScene(name);
}

} // namespace

PB_MainMenu::PB_MainMenu(MainMenu_UI ui, engine::Handle<engine::GameObject> info, Options options)
    : NextScene(options.NextScene), EnableLoadingScreen(options.EnableLoadingScreen),
      EnableSurvivalMode(options.EnableSurvivalMode), SurvivalModeScene(options.SurvivalModeScene), MainMenuUI(std::move(ui)),
      infoPanel(std::move(info)) {}

void PB_MainMenu::awake() {
    GameManager& gm = GameManager::Instance();
    // Subscribed before InitializeGame, so an event raised inside that call still reaches this
    // menu. Passing this as the owner lets onDestroy remove the handler without the id.
    subscription_ = gm.OnGameInitialized.subscribe([this] { InitializeController(); }, this);
    gm.InitializeGame();
    AdsManager::ShowAds(PlacementNames::MainMenu);
    AdsManager::ShowBanner(PlacementNames::MainMenu);
    AdsManager::ShowCrosspromoIcon();
    AdsManager::ShowCrosspromoVideo();
}

void PB_MainMenu::InitializeController() {
    // Set-up runs once: a later event would otherwise hide an open exit or info panel. The handler
    // removes itself while the event is calling it, so the event must allow that.
    GameManager::Instance().OnGameInitialized.unsubscribe(subscription_);
    subscription_ = 0;
    show(MainMenuUI.ExitScreen, false);
    // The one call here that can also show its object; the others only hide, and leave alone what
    // they do not hide.
    show(MainMenuUI.SurvivalButton, EnableSurvivalMode);
    if (linkMissing(PBSettings::GetFacebookURL())) show(MainMenuUI.Facebook, false);
    if (linkMissing(PBSettings::GetYoutubeURL())) show(MainMenuUI.Youtube, false);
    if (linkMissing(PBSettings::GetInstagramURL())) show(MainMenuUI.Instagram, false);
    if (PBSettings::GetPlatform() == Platforms::UDP) {
        show(MainMenuUI.GameStore, false);
        show(MainMenuUI.RateUs, false);
        show(MainMenuUI.MoreGames, false);
    }
    if (PBSettings::GetProjectStage() == Stage::PRODUCTION) show(MainMenuUI.Reset, false);
    show(infoPanel, false);
}

void PB_MainMenu::start() {
    if (GameManager::IsSFXControllerAvailable()) {
        PB_SFXController* sfx = PB_SFXController::Instance();
        sfx->ResumMusicLoop();
        sfx->PlayMusicLoop(SoundType::MenusMusic);
    }
    AdsManager::SceneLoadEvent(std::string(EnumName(CurrentScene)));
}

void PB_MainMenu::onDestroy() {
    // Matters for a menu destroyed before the event came: its handler captures this and must not
    // stay subscribed. GameManager may already be gone at that point, hence the check.
    if (GameManager::HasInstance()) GameManager::Instance().OnGameInitialized.unsubscribeAll(this);
    AdsManager::HideCrosspromoIcon();
    AdsManager::HideCrosspromoVideo();
}

void PB_MainMenu::ButtonPressed() {
    if (GameManager::IsSFXControllerAvailable()) PB_SFXController::Instance()->PlaySingleSFX(SoundType::ButtonPressed);
}

void PB_MainMenu::PlayLevelsMode() { Play(GameMode::LevelMode); }

void PB_MainMenu::PlaySurvivalMode() { Play(GameMode::SurvivalMode); }

void PB_MainMenu::Play(GameMode mode) {
    // A second press on either play button while the fade runs is dropped here, before the click
    // sound and before the mode could change.
    if (StartLoadNextScene) return;
    ButtonPressed();
    StartLoadNextScene = true;
    GameManager& gm = GameManager::Instance();
    gm.SessionStartScene = CurrentScene;
    gm.CurrentGameMode = mode;
    LoadNextScene();
}

void PB_MainMenu::LoadNextScene() {
    GameManager& gm = GameManager::Instance();
    const Scenes target = gm.CurrentGameMode == GameMode::SurvivalMode ? SurvivalModeScene : NextScene;
    // With the loading screen enabled, the real target waits in NextSceneToLoad, which
    // PB_LoadingScreen reads after its delay, and the fader is sent to LoadingScreen. Otherwise
    // the fader gets the target directly.
    if (EnableLoadingScreen) {
        gm.NextSceneToLoad = target;
        loadThroughFader(Scenes::LoadingScreen);
    } else {
        loadThroughFader(target);
    }
}

void PB_MainMenu::OpenSettingsScreen() {
    ButtonPressed();
    // One panel at a time: the settings do not open over the info text.
    if (infoOpened) OpenInfo();
    if (PB_GameSettings* settings = PB_GameSettings::Instance()) settings->OpenSettings(false);
    else SharedUtils::ShowWarning_PB("PB_GameSettings is not present: OpenSettingsScreen()");
}

void PB_MainMenu::OpenExitScreen() {
    ButtonPressed();
    show(MainMenuUI.ExitScreen, true);
}

void PB_MainMenu::CloseExitScreen() {
    ButtonPressed();
    show(MainMenuUI.ExitScreen, false);
}

void PB_MainMenu::ExitGame() { engine::Application::quit(); }

void PB_MainMenu::OpenGameStore() {
    ButtonPressed();
    if (PB_StoreManager* store = PB_StoreManager::Instance()) {
        store->OpenStore(false);
        return;
    }
    SharedUtils::ShowMessage_PB("PB_StoreManager is not present in the scene or it is disabled: OpenGameStore()");
}

void PB_MainMenu::ShareGame() {
    engine::ShareContent content;
    content.text = engine::Application::productName() + "\n Get this game now , It is awesome !";
    // Without a link the share still goes ahead, with an empty url.
    content.url = PBSettings::GetRateUsURL().value_or("");
    // The callback captures nothing, so it does not depend on this menu still existing when the
    // result arrives. Results other than Done end without a message.
    engine::NativeServices::platform().share(std::move(content), [](engine::ShareResult result) {
        if (result != engine::ShareResult::Done) return;
        engine::NativeServices::platform().showAlert({"Share Successfull", "Thank you for sharing our game.", {"Ok"}}, {});
    });
}

void PB_MainMenu::RateGame() {
    // UDP does nothing here, in line with InitializeController, which hides the rate button on
    // that platform.
    switch (PBSettings::GetPlatform()) {
    case Platforms::Google:
    case Platforms::Apple: engine::NativeServices::platform().requestReview(); break;
    case Platforms::Amazon: openLink(PBSettings::GetRateUsURL(), "rate-us"); break;
    case Platforms::UDP: break;
    }
}

void PB_MainMenu::OpenMoreGames() {
    ButtonPressed();
    openLink(PBSettings::GetMoreGamesURL(), "more-games");
}

void PB_MainMenu::Facebook() { openLink(PBSettings::GetFacebookURL(), "Facebook"); }

void PB_MainMenu::Instagram() { openLink(PBSettings::GetInstagramURL(), "Instagram"); }

void PB_MainMenu::Youtube() { openLink(PBSettings::GetYoutubeURL(), "YouTube"); }

void PB_MainMenu::PrivacyDialogue() {
    if (AdHarbor* ah = AdHarbor::Instance()) ah->ShowConsentDialogue();
}

void PB_MainMenu::ResetGame() {
    // The order counts: the live data is dropped before the stored progress is deleted, and a new
    // instance exists again before LoadProgress runs.
    SaveData::Instance.reset();
    PB_SaveSystem::DeleteProgress();
    SaveData::CreateInstance();
    PB_SaveSystem::LoadProgress();
    SharedUtils::ShowMessage_PB("Progress reset");
}

void PB_MainMenu::OpenInfo() {
    // The flag starts false and the panel is hidden at set-up, so the two agree from then on. As
    // this toggles, code that only wants to close the panel must test infoOpened first, as
    // OpenSettingsScreen does.
    infoOpened = !infoOpened;
    show(infoPanel, infoOpened);
}
