#pragma once
// The main menu: play buttons for the two modes, settings, exit confirmation, store, share,
// rate, more games, social links, privacy, reset and info. Shows the main-menu ads. A menu
// accepts one play request per visit.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "framework/core/SharedEnums.h"
#include "framework/screens/MainMenu_UI.h"

class PB_MainMenu : public engine::Component {
public:
    struct Options {
        Scenes NextScene = Scenes::MainMenu;
        bool EnableLoadingScreen = false;
        bool EnableSurvivalMode = false;
        Scenes SurvivalModeScene = Scenes::GamePlay;
    };
    /// The menu's objects exist before it is created: its creation step already uses them.
    PB_MainMenu(MainMenu_UI ui, engine::Handle<engine::GameObject> info, Options options);

    Scenes NextScene;
    bool EnableLoadingScreen;
    bool EnableSurvivalMode;
    Scenes SurvivalModeScene;
    MainMenu_UI MainMenuUI;
    bool StartLoadNextScene = false;
    Scenes CurrentScene = Scenes::MainMenu;
    engine::Handle<engine::GameObject> infoPanel;
    bool infoOpened = false;

    void InitializeController();
    void PlayLevelsMode();
    void PlaySurvivalMode();
    void OpenSettingsScreen();
    void OpenExitScreen();
    void CloseExitScreen();
    void ExitGame();
    void OpenGameStore();
    void ShareGame();
    void RateGame();
    void OpenMoreGames();
    void Facebook();
    void Instagram();
    void Youtube();
    void PrivacyDialogue();
    void ResetGame();
    void OpenInfo();
    void ButtonPressed();
    void LoadNextScene();

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    void Play(GameMode mode);
    engine::Event<>::Id subscription_ = 0;
};
