#pragma once
// The level grid: numbers the buttons under LevelsPanel, locks the levels beyond the player's
// progress, highlights the chosen one, shows its description and hands it to
// GameManager.CurrentLevel. Accepts one navigation request per visit.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "framework/core/SharedEnums.h"

class PB_LevelSelection : public engine::Component {
public:
    Scenes PreviousScene = Scenes::MainMenu;
    Scenes NextScene = Scenes::PlayerSelection;
    bool EnableLoadingScreen = true;
    float HighlightOffset = 4;
    bool EnableDynamicLabels = true;
    bool EnableLevelInfo = false;
    std::vector<std::string> LevelInfo;
    engine::Handle<engine::GameObject> LevelsPanel;
    engine::Handle<engine::GameObject> HighlightState;
    engine::Handle<engine::GameObject> InfoPanel;
    engine::Handle<engine::Text> InfoText;
    bool StartLoadNextScene = false;
    Scenes CurrentScene = Scenes::LevelSelection;
    std::vector<engine::Handle<engine::Button>> LevelButtons;

    void InitializeController();
    void SelectLevel(int Level);
    void NextButton();
    void BackButton();
    void ButtonPressed();
    void InitializeLevels();
    void SwitchLevelState(int Level);
    void SetSelectedLevel(int index);

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    engine::Event<>::Id subscription_ = 0;
};
